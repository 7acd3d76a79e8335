// Preloaded into the program under test: pixman_region32_intersect, which
// the software drawing calls for every shape it paints, first sleeps
// HOPMETER_SLOW_MS milliseconds when called on the process's main thread.
// So one frame of the window takes seconds while the other threads (the
// background worker, the event reader) run at full speed.
#include <dlfcn.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using Intersect = int (*)(void*, void*, void*);

long slow_ms() {
    static const long ms = [] {
        const char* text = std::getenv("HOPMETER_SLOW_MS");
        return text != nullptr ? std::atol(text) : 0L;
    }();
    return ms;
}

}  // namespace

extern "C" int pixman_region32_intersect(void* dest, void* a, void* b) {
    static const Intersect real =
        reinterpret_cast<Intersect>(dlsym(RTLD_NEXT, "pixman_region32_intersect"));
    if (syscall(SYS_gettid) == getpid()) {
        const timespec pause = {slow_ms() / 1000, (slow_ms() % 1000) * 1000000};
        nanosleep(&pause, nullptr);
    }
    return real(dest, a, b);
}
