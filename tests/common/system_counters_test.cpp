// The pieces behind the Windows counters that run anywhere: a 32-bit
// cumulative count carried on in 64 bits (first reading, wraps, failed
// reads), and the worker's probe loop over a fed tick counter (a stop seen
// within one probe period, the time-out measured on the ticks, not counted
// in sleeps).
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/system_stats.h"
#include "common/worker_probe.h"

namespace {

// --- 32-bit count ----------------------------------------------------------

struct Reading {
    bool ok;              // the raw read succeeds
    std::uint32_t raw;    // what it reads
    std::uint64_t total;  // the carried total it must give (when ok)
};

struct CountCase {
    const char* name;
    std::vector<Reading> readings;
};

std::vector<Reading> g_feed;
std::size_t g_fed = 0;

bool fed_raw(std::uint32_t* out) {
    const Reading& r = g_feed.at(g_fed++);
    if (!r.ok) return false;
    *out = r.raw;
    return true;
}

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class Count32 : public testing::TestWithParam<CountCase> {};

TEST_P(Count32, CarriesTheCountAcrossWraps) {
    g_feed = GetParam().readings;
    g_fed = 0;
    QzCount32 count;
    for (std::size_t i = 0; i < g_feed.size(); ++i) {
        const Reading r = g_feed[i];
        std::uint64_t out = 0xdead;
        EXPECT_EQ(qz_count32_read(count, fed_raw, &out), r.ok) << "reading " << i;
        EXPECT_EQ(out, r.ok ? r.total : 0xdead) << "reading " << i;
    }
}

constexpr std::uint32_t kTop = 0xFFFFFFFFu;

INSTANTIATE_TEST_SUITE_P(
    Sequences, Count32,
    testing::Values(CountCase{"first_reading_is_its_own_total", {{true, 123456, 123456}}},
                    CountCase{"steps_add",
                              {{true, 7, 7}, {true, 10, 10}, {true, 10, 10}, {true, 1000, 1000}}},
                    CountCase{"wrap_adds_the_modular_difference",
                              {{true, kTop - 0xFF, kTop - 0xFF}, {true, 0x10, 0x100000010ull}}},
                    CountCase{"wraps_again_and_again",
                              {{true, kTop, kTop},
                               {true, 0, 0x100000000ull},
                               {true, kTop, 0x1FFFFFFFFull},
                               {true, 1, 0x200000001ull}}},
                    CountCase{"failed_read_keeps_the_state",
                              {{true, 100, 100}, {false, 0, 0}, {false, 0, 0}, {true, 150, 150}}},
                    CountCase{"failed_first_read_leaves_no_baseline",
                              {{false, 0, 0}, {true, kTop, kTop}, {true, 4, 0x100000004ull}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Probe loop ------------------------------------------------------------

// A tick counter that only the loop's sleeps advance, each by `overrun`
// times what was asked; the pipe becomes readable at `ready_at`.
struct FakeProbe {
    unsigned long long now = 0;
    unsigned long long ready_at = ~0ull;
    unsigned overrun = 1;
    int probes = 0;
    std::vector<unsigned> sleeps;
};
FakeProbe g_probe;

bool probe_ready(void* ctx) {
    FakeProbe& p = *static_cast<FakeProbe*>(ctx);
    ++p.probes;
    return p.now >= p.ready_at;
}
unsigned long long probe_tick() {
    return g_probe.now;
}
void probe_sleep(unsigned ms) {
    g_probe.sleeps.push_back(ms);
    g_probe.now += static_cast<unsigned long long>(ms) * g_probe.overrun;
}

struct ProbeCase {
    const char* name;
    int timeout_ms;
    unsigned long long ready_at;
    unsigned overrun;
    bool readable;               // what the wait reports
    unsigned long long ends_at;  // the tick when it returned
    int probes;
};

void PrintTo(const ProbeCase& c, std::ostream* os) {
    *os << c.name;
}

class ProbeWait : public testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeWait, EndsAtTheFirstReadyProbeOrAtTheTimeout) {
    const ProbeCase& c = GetParam();
    g_probe = FakeProbe{};
    g_probe.ready_at = c.ready_at;
    g_probe.overrun = c.overrun;
    const QzProbeWait wait = {probe_ready, &g_probe, probe_tick, probe_sleep};
    EXPECT_EQ(qz_probe_wait(wait, c.timeout_ms), c.readable);
    EXPECT_EQ(g_probe.now, c.ends_at);
    EXPECT_EQ(g_probe.probes, c.probes);
    for (unsigned ms : g_probe.sleeps) EXPECT_LE(ms, kQzProbePeriodMs);
    if (c.readable) {
        EXPECT_LT(g_probe.now - c.ready_at, kQzProbePeriodMs * c.overrun);
    }
}

constexpr unsigned long long kNever = ~0ull;

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeWait,
    testing::Values(ProbeCase{"already_readable", 10000, 0, 1, true, 0, 1},
                    ProbeCase{"stop_between_probes", 10000, 12, 1, true, 15, 4},
                    ProbeCase{"stop_on_a_probe", 10000, 10, 1, true, 10, 3},
                    ProbeCase{"times_out", 20, kNever, 1, false, 20, 5},
                    ProbeCase{"last_sleep_is_the_rest", 7, kNever, 1, false, 7, 3},
                    ProbeCase{"zero_probes_once", 0, kNever, 1, false, 0, 1},
                    ProbeCase{"negative_probes_once", -5, kNever, 1, false, 0, 1},
                    ProbeCase{"overrunning_sleeps_end_by_the_ticks", 20, kNever, 3, false, 30, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
