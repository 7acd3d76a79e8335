// The interval entry of the hopmeter binary takes at most 32 characters,
// typed with real key input: the characters past the limit are dropped, so
// what they would have made of the number never takes effect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_session.h"

namespace {

using e2e::Session;
using e2e::WindowManager;

// Seconds between the last two of the first `count` sample lines after
// line `from`.
double gap_after(Session& s, std::size_t from, int count) {
    std::vector<double> times;
    for (std::size_t at = from; static_cast<int>(times.size()) < count; ++at) {
        at = s.wait_line("ctx switches: ", at);
        if (at == std::string::npos) break;
        times.push_back(s.lines()[at].t);
    }
    return times.size() < 2 ? -1 : times.back() - times[times.size() - 2];
}

TEST(HopmeterIntervalEntry, CharactersPastThirtyTwoAreDropped) {
    Session s(WindowManager::Openbox);
    ASSERT_TRUE(s.start({}));
    ASSERT_FALSE(s.wait_window().empty()) << s.err_text();
    // 32 characters read as 0.5 s; a 33rd would make it 0.5e2 s (50 s).
    const std::string kept = "0.5" + std::string(28, '0') + "e";
    ASSERT_EQ(kept.size(), 32u);
    s.set_interval(kept + "2");
    // Mark after typing: the samples that follow run at the entry's interval.
    const std::size_t mark = s.lines().size();
    const double gap = gap_after(s, mark, 3);
    ASSERT_GE(gap, 0) << "the program ended early: " << s.err_text();
    EXPECT_LT(gap, 5.0) << "the 33rd character was taken";
    s.run("wmctrl -c 'hopmeter - pack_tessel'");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.err_program_text(), "");
}

}  // namespace
