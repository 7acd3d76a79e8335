// The background worker's timetable.
//
// Times are seconds since the worker started. The first sample is written
// before the loop, so a fresh plan is due one interval later; a sample's
// next due time steps by the interval from the previous due time, so the
// samples do not drift with the wake-up latency, and after a stall the
// missed ones are dropped rather than written in a burst.
#include <climits>

#include "common/worker_schedule.h"

QzWorkerPlan qz_worker_plan(bool shot, bool logging, double interval) {
    QzWorkerPlan plan;
    plan.shot = shot;
    plan.logging = logging;
    plan.interval = interval;
    plan.next_sample = logging ? interval : 0;
    return plan;
}

QzWorkerStep qz_worker_step(QzWorkerPlan& plan, double elapsed) {
    QzWorkerStep step;
    if (plan.shot && elapsed >= kQzScreenshotDelay) {
        step.screenshot = true;
        return step;
    }
    if (plan.logging && elapsed >= plan.next_sample) {
        step.sample = true;
        plan.next_sample += plan.interval;
        if (elapsed >= plan.next_sample) plan.next_sample = elapsed + plan.interval;
    }
    bool have_due = false;
    double due = 0;
    if (plan.shot) {
        due = kQzScreenshotDelay;
        have_due = true;
    }
    if (plan.logging && (!have_due || plan.next_sample < due)) {
        due = plan.next_sample;
        have_due = true;
    }
    step.sleep = have_due ? due - elapsed : 0;
    return step;
}

int qz_worker_timeout_ms(double remaining) {
    // NaN and the past both mean "now"; a negative timeout would make
    // poll() wait without limit.
    if (!(remaining > 0)) return 0;
    if (remaining > 2147483.0) return INT_MAX;
    return static_cast<int>(remaining * 1000.0) + 1;
}
