// The probe loop of the Windows worker's wait: one probe every
// kQzProbePeriodMs until the pipe is readable or the time-out has passed on
// the tick counter, so that a stop request is noticed within one period
// while the worker otherwise sleeps. Measuring against the tick counter
// rather than counting sleeps keeps the time-out right when a sleep
// overruns.
#include "common/worker_probe.h"

bool qz_probe_wait(const QzProbeWait& w, int timeout_ms) {
    const unsigned long long limit =
        timeout_ms > 0 ? static_cast<unsigned long long>(timeout_ms) : 0;
    const unsigned long long start = w.tick_ms();
    for (;;) {
        if (w.ready(w.ctx)) return true;
        const unsigned long long spent = w.tick_ms() - start;
        if (spent >= limit) return false;
        const unsigned long long left = limit - spent;
        w.sleep_ms(left < kQzProbePeriodMs ? static_cast<unsigned>(left) : kQzProbePeriodMs);
    }
}
