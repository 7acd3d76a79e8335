// GetTickCount, GetTickCount64 and Sleep.
//
// Windows counts ticks from system start including time spent suspended,
// which is CLOCK_BOOTTIME; GetTickCount is the same count cut to 32 bits, so
// it wraps after about 49.7 days like on Windows.
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include <windows.h>

extern "C" {

ULONGLONG WINAPI GetTickCount64(void) {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000u +
           static_cast<ULONGLONG>(ts.tv_nsec) / 1000000u;
}

DWORD WINAPI GetTickCount(void) {
    return static_cast<DWORD>(GetTickCount64());
}

// INFINITE sleeps for ever, as on Windows; signals do not cut a sleep short.
void WINAPI Sleep(DWORD ms) {
    if (ms == INFINITE) {
        for (;;) pause();
    }
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // extern "C"
