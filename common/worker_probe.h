// The wait of the Windows worker: the self-pipe cannot be polled there, so
// its readiness is probed in a loop against a millisecond tick counter.
// Apart from the system calls so that it runs with fed probes and ticks.
#pragma once

// Milliseconds between two probes.
inline constexpr unsigned kQzProbePeriodMs = 5;

struct QzProbeWait {
    bool (*ready)(void* ctx);         // one probe: true when the pipe is readable
    void* ctx;                        // passed to ready
    unsigned long long (*tick_ms)();  // a millisecond counter that never goes back
    void (*sleep_ms)(unsigned);       // sleeps at least that long
};

// Probes until ready or until timeout_ms have passed on tick_ms; probes at
// least once. True when the pipe became readable.
bool qz_probe_wait(const QzProbeWait&, int timeout_ms);
