// GetTickCount counts milliseconds since boot, like /proc/uptime.
#include <gtest/gtest.h>

#include <cstdio>

#include <windows.h>

namespace {

double uptime_seconds() {
    double up = -1;
    FILE* f = std::fopen("/proc/uptime", "r");
    if (f) {
        if (std::fscanf(f, "%lf", &up) != 1) up = -1;
        std::fclose(f);
    }
    return up;
}

TEST(TickCount, AgreesWithUptimeAndWrapsAt32Bits) {
    ULONGLONG before = GetTickCount64();
    DWORD ticks = GetTickCount();
    double up = uptime_seconds();
    ULONGLONG after = GetTickCount64();
    ASSERT_GT(up, 0);
    // /proc/uptime also counts time suspended, with 10 ms resolution.
    EXPECT_NEAR(static_cast<double>(before) / 1000.0, up, 1.0);
    EXPECT_GE(ticks, static_cast<DWORD>(before));
    EXPECT_LE(ticks, static_cast<DWORD>(after));
}

TEST(TickCount, SleepAdvancesItByAtLeastTheSleep) {
    for (DWORD ms : {0u, 1u, 30u}) {
        ULONGLONG t0 = GetTickCount64();
        Sleep(ms);
        EXPECT_GE(GetTickCount64() - t0, ms);
    }
}

}  // namespace
