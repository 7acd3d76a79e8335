// Seeded sweeps whose iterations replay one at a time. Each iteration draws
// from a random stream seeded by the sweep's own seed and the iteration's
// number, never from a stream that earlier iterations advanced, so a failure
// names its iteration and HOPMETER_SWEEP_ITERATION=N reruns that one alone.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace testsupport {

// The random stream of one iteration.
inline std::mt19937 sweep_rng(uint32_t sweep_seed, int iteration) {
    std::seed_seq seq{sweep_seed, static_cast<uint32_t>(iteration)};
    return std::mt19937(seq);
}

// The iterations to run: [0, count), or only the one HOPMETER_SWEEP_ITERATION names.
struct SweepIterations {
    int first;
    int end;
};
inline SweepIterations sweep_iterations(int count) {
    const char* only = std::getenv("HOPMETER_SWEEP_ITERATION");
    if (!only || !*only) return {0, count};
    int n = std::atoi(only);
    return {n, n + 1};
}

// Words for a failure message: how to replay the iteration.
inline std::string sweep_replay(int iteration) {
    return "iteration " + std::to_string(iteration) +
           " (rerun alone with HOPMETER_SWEEP_ITERATION=" + std::to_string(iteration) + ")";
}

}  // namespace testsupport
