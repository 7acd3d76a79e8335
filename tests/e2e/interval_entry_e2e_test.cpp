// The interval entry of the hopmeter binary takes at most 32 characters,
// typed with real key input or pasted from the clipboard (xclip, Ctrl+V):
// the characters past the limit are dropped, so what they would have made
// of the number never takes effect.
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

enum class Entered { Typed, Pasted };

class IntervalEntry : public testing::TestWithParam<Entered> {};

TEST_P(IntervalEntry, CharactersPastThirtyTwoAreDropped) {
    Session s(WindowManager::Openbox);
    ASSERT_TRUE(s.start({}));
    ASSERT_FALSE(s.wait_window().empty()) << s.err_text();
    // 32 characters read as 3 s; a 33rd and 34th would make it 3e-1 s, and
    // an entry left empty reads as 1 s.
    const std::string kept = "3." + std::string(29, '0') + "e";
    ASSERT_EQ(kept.size(), 32u);
    const std::string text = kept + "-1" + std::string(200, '9');
    if (GetParam() == Entered::Typed) {
        s.set_interval(kept + "-1");
    } else {
        s.set_interval("");
        int status = -1;
        // xclip stays behind to serve the selection: its output goes nowhere.
        s.run("sh -c \"printf %s '" + text + "' | xclip -selection clipboard >/dev/null 2>&1\"",
              &status);
        ASSERT_EQ(status, 0);
        s.key("ctrl+v");
    }
    // Mark after entering: the samples that follow run at the entry's interval.
    const std::size_t mark = s.lines().size();
    const double gap = gap_after(s, mark, 3);
    ASSERT_GE(gap, 0) << "the program ended early: " << s.err_text();
    EXPECT_GT(gap, 2.0) << "the 33rd character was taken, or nothing arrived";
    EXPECT_LT(gap, 4.5);
    s.run("wmctrl -c 'hopmeter - pack_tessel'");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.err_program_text(), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, IntervalEntry, testing::Values(Entered::Typed, Entered::Pasted),
                         [](const testing::TestParamInfo<Entered>& i) {
                             return i.param == Entered::Typed ? "Typed" : "Pasted";
                         });

}  // namespace
