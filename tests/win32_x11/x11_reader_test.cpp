// The X reader thread wakes for what it has to route, not for the replies
// other threads wait for: its returns from waiting on the connection and
// its context switches over an idle stretch and over bursts of round trips
// made by another thread, one of them slow to run once its reply is in.
// Nor for the events of a thread that is waiting for them: that thread
// wakes alone and routes them itself, in their order, also while another
// thread is reading its replies from the same socket.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "window_private_display.h"
#include "window_test_support.h"

using namespace wtest;

namespace {

constexpr int kRoundTrips = 400;

std::string task_file(pid_t tid, const char* name) {
    return "/proc/self/task/" + std::to_string(tid) + "/" + name;
}

// Voluntary plus involuntary context switches of one thread of ours.
long switches_of(pid_t tid) {
    std::ifstream status(task_file(tid, "status"));
    long total = 0;
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("voluntary_ctxt_switches:") ||
            line.starts_with("nonvoluntary_ctxt_switches:")) {
            total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return total;
}

// Whether a thread of ours is asleep ('S' in its stat line).
bool asleep(pid_t tid) {
    std::ifstream stat(task_file(tid, "stat"));
    std::string line;
    std::getline(stat, line);
    const size_t name_end = line.rfind(')');
    return name_end != std::string::npos && line.compare(name_end + 1, 2, " S") == 0;
}

long cpu_ns_of(pid_t tid) {
    std::ifstream schedstat(task_file(tid, "schedstat"));
    long ns = 0;
    schedstat >> ns;
    return ns;
}

void round_trips(int count) {
    POINT p;
    for (int i = 0; i < count; ++i) GetCursorPos(&p);
}

void round_trips_from_another_thread() {
    std::thread asker(round_trips, kRoundTrips);
    asker.join();
}

// The asker runs at idle priority on one CPU that a busy thread keeps
// occupied, so each reply sits in the socket for a while before the asker
// gets to read it.
void slow_round_trips_from_another_thread() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int i = CPU_SETSIZE - 1; i >= 0; --i) {
        if (CPU_ISSET(i, &allowed)) {
            CPU_SET(i, &one);
            break;
        }
    }
    std::atomic<bool> done{false};
    std::thread busy([&] {
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        while (!done.load()) {
        }
    });
    std::thread asker([&] {
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        sched_param idle = {};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
        round_trips(kRoundTrips / 4);  // each waits behind the busy thread
        done.store(true);
    });
    asker.join();
    busy.join();
}

class ReaderWakeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
        register_class(L"ReaderTest", 0);
        peer_.emplace();
        hwnd_ = open_window(*peer_, L"ReaderTest", 30, 30, 80, 60);
        ASSERT_NE(hwnd_, nullptr);
        pump();
        ASSERT_TRUE(pump_until([&] { return (tid_ = w32x::x11_reader_stats().tid) != 0; }))
            << "the reader runs once the connection is open";
    }
    void TearDown() override {
        if (hwnd_) DestroyWindow(hwnd_);
        log().clear();
    }

    std::optional<Peer> peer_;
    HWND hwnd_ = nullptr;
    pid_t tid_ = 0;
};

struct Stretch {
    const char* name;
    void (*work)();
    long max_switches;  // -1: not bounded (XCB reads the replies there)
};

TEST_F(ReaderWakeTest, WakesOnlyForEventsNotForOtherThreadsReplies) {
    const Stretch stretches[] = {
        {"an idle stretch", [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }, 1},
        {"round trips from another thread", round_trips_from_another_thread, -1},
        {"round trips from a thread slow to run", slow_round_trips_from_another_thread, -1},
    };
    for (const Stretch& s : stretches) {
        SCOPED_TRACE(s.name);
        const uint64_t wakeups = w32x::x11_reader_stats().wakeups;
        const long switches = switches_of(tid_), cpu = cpu_ns_of(tid_);
        s.work();
        const uint64_t woke = w32x::x11_reader_stats().wakeups - wakeups;
        const long switched = switches_of(tid_) - switches;
        std::printf("%s: the reader came back %llu times, switched %ld times, ran %.2f ms\n",
                    s.name, static_cast<unsigned long long>(woke), switched,
                    (cpu_ns_of(tid_) - cpu) / 1e6);
        // Nothing arrives for our window meanwhile.
        EXPECT_LE(woke, 2u);
        if (s.max_switches >= 0) {
            EXPECT_LE(switched, s.max_switches);
        }
    }
}

// The x positions on the root of the motions a user thread makes across
// the window, one at a time: each once the owner has handled the one before.
struct Motions {
    static constexpr int kCount = 40;
    int left = 0, y = 0;
    int at(int i) const { return left + 5 + i; }
};

struct WhileWaiting {
    const char* name;
    bool owner_asleep_first;  // each motion waits until the owner sleeps again
    bool round_trips_meanwhile;
    long max_reader_wakeups;  // -1: not bounded (the reader takes part then)
};

TEST_F(ReaderWakeTest, EventsWhileTheirOwnerWaitsComeInOrderAndWakeOnlyWhomTheyMust) {
    RECT client;
    GetClientRect(hwnd_, &client);
    POINT origin = {0, 0};
    ClientToScreen(hwnd_, &origin);
    Motions motions;
    motions.left = origin.x;
    motions.y = origin.y + client.bottom / 2;
    ASSERT_GT(client.right, 5 + Motions::kCount) << "the motions stay inside the window";
    const pid_t owner = static_cast<pid_t>(syscall(SYS_gettid));
    const WhileWaiting cases[] = {
        {"the owner asleep at each motion", true, false, 2},
        {"another thread making round trips meanwhile", false, true, -1},
    };
    for (const WhileWaiting& c : cases) {
        SCOPED_TRACE(c.name);
        log().clear();
        std::atomic<int> handled{0};
        std::atomic<bool> done{false};
        const uint64_t wakeups = w32x::x11_reader_stats().wakeups;
        std::thread user([&] {
            Peer user_input;
            for (int i = 0; i < Motions::kCount; ++i) {
                // A hang guard only: the owner handles each motion.
                const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while ((handled.load() < i || (c.owner_asleep_first && !asleep(owner))) &&
                       std::chrono::steady_clock::now() < give_up) {
                    std::this_thread::yield();
                }
                user_input.move_to(motions.at(i), motions.y);
            }
        });
        std::thread asker([&] {
            POINT p;
            while (c.round_trips_meanwhile && !done.load()) GetCursorPos(&p);
        });
        std::vector<int> xs;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (xs.size() < Motions::kCount && std::chrono::steady_clock::now() < give_up) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&m);
                if (m.message != WM_MOUSEMOVE) continue;
                xs.push_back(GET_X_LPARAM(m.lParam) + origin.x);
                handled.store(static_cast<int>(xs.size()));
            }
            MsgWaitForMultipleObjectsEx(0, nullptr, 500, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        }
        done.store(true);
        user.join();
        asker.join();
        std::vector<int> expected;
        for (int i = 0; i < Motions::kCount; ++i) expected.push_back(motions.at(i));
        EXPECT_EQ(xs, expected);
        const uint64_t woke = w32x::x11_reader_stats().wakeups - wakeups;
        std::printf("%s: the reader came back %llu times for %d motions\n", c.name,
                    static_cast<unsigned long long>(woke), Motions::kCount);
        if (c.max_reader_wakeups >= 0) {
            EXPECT_LE(woke, static_cast<uint64_t>(c.max_reader_wakeups));
        }
    }
}

}  // namespace
