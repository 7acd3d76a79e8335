// The worker's timetable over any series of wake-up times: intervals the
// option parser lets through (at least kQzIntervalMin), times within a
// worker's life (up to a billion seconds, in any order). A written sample
// always moves the next one past the present, a screenshot turn does
// nothing else, and every wait converts to a time-out that is not negative
// and does not end before the due time.
#include <cmath>
#include <cstdlib>

#include "common/options.h"
#include "common/worker_schedule.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const bool shot = in.flag();
    const bool logging = in.flag();
    double interval = std::fabs(in.number());
    if (!std::isfinite(interval) || interval < kQzIntervalMin) interval = kQzIntervalMin;
    if (interval > 1e6) interval = std::fmod(interval, 1e6) + kQzIntervalMin;
    QzWorkerPlan plan = qz_worker_plan(shot, logging, interval);
    while (!in.empty()) {
        double elapsed = std::fabs(in.number());
        if (!std::isfinite(elapsed)) elapsed = 0;
        elapsed = std::fmod(elapsed, 1e9);
        const QzWorkerStep step = qz_worker_step(plan, elapsed);
        if (step.screenshot && (step.sample || !shot || elapsed < kQzScreenshotDelay)) std::abort();
        if (step.sample && !(plan.next_sample > elapsed)) std::abort();
        if (step.sample && !logging) std::abort();
        if (std::isnan(step.sleep)) std::abort();
        const int ms = qz_worker_timeout_ms(step.sleep);
        if (ms < 0) std::abort();
        if (step.sleep > 0 && step.sleep < 1e6 && ms < step.sleep * 1000.0) std::abort();
    }
    // Anything the timeout conversion is given.
    fuzz::Input again(data, size);
    while (!again.empty())
        if (qz_worker_timeout_ms(again.number()) < 0) std::abort();
    return 0;
}
