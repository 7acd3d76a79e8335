// One upload of a whole 960 x 680 window (what a frame costs on the screen
// side), through MIT-SHM and through plain PutImage, reported as a ratio
// ("x_memcpy") to memcpy of the same buffer measured in the same run. An
// upload counts until the server has carried it out (a round trip after
// it). Needs DISPLAY; without a server the benchmarks report an error.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../../win32_x11/src/present_surface.h"
#include "../../win32_x11/src/window_registry.h"
#include "../../win32_x11/src/x11_connection.h"
#include "memcpy_baseline.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 960, kHeight = 680;

using bench_baseline::memcpy_seconds;

void server_round_trip(w32x::X11* x) {
    std::free(xcb_get_input_focus_reply(x->c, xcb_get_input_focus(x->c), nullptr));
}

LRESULT CALLBACK plain_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcW(h, m, w, l);
}

// A shown window, viewable, so that the server really draws the uploads.
HWND viewable_window(w32x::X11* x) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = L"PresentBench";
    RegisterClassExW(&wc);
    HWND hwnd = CreateWindowExW(0, L"PresentBench", L"bench", WS_OVERLAPPEDWINDOW, 0, 0, kWidth,
                                kHeight, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd) return nullptr;
    ShowWindow(hwnd, SW_SHOW);
    xcb_window_t xid = w32x::window_from(hwnd)->xid;
    for (int i = 0; i < 1000; ++i) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        auto* a =
            xcb_get_window_attributes_reply(x->c, xcb_get_window_attributes(x->c, xid), nullptr);
        bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        if (viewable) return hwnd;
        MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, 0);
    }
    DestroyWindow(hwnd);
    return nullptr;
}

enum class Path { put_image, mit_shm };

void upload(benchmark::State& state, Path path) {
    const bool shm = path == Path::mit_shm;
    w32x::X11* x = w32x::x11();
    if (!x) {
        state.SkipWithError("no X server (DISPLAY)");
        return;
    }
    w32x::x11_set_shm_allowed(shm);
    HWND hwnd = viewable_window(x);
    // Its own buffer, as drawing into the window makes it.
    if (hwnd) w32x::present_own_pixels(w32x::window_from(hwnd)->present);
    w32x::x11_set_shm_allowed(true);
    if (!hwnd) {
        state.SkipWithError("window did not become viewable");
        return;
    }
    w32x::WindowObj* w = w32x::window_from(hwnd);
    if (shm && !w32x::present_segment(w->present)) {
        DestroyWindow(hwnd);
        state.SkipWithError("the server offers no MIT-SHM");
        return;
    }
    size_t bytes = size_t(kWidth) * kHeight * 4;
    double baseline = memcpy_seconds(bytes);
    double total = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        w->present.dirty.add(RECT{0, 0, kWidth, kHeight});
        w32x::present_upload(*w);
        server_round_trip(x);
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["x_memcpy"] = total / double(state.iterations()) / baseline;
    DestroyWindow(hwnd);
}

void BM_UploadMitShm(benchmark::State& state) {
    upload(state, Path::mit_shm);
}
BENCHMARK(BM_UploadMitShm)->Unit(benchmark::kMicrosecond);

void BM_UploadPutImage(benchmark::State& state) {
    upload(state, Path::put_image);
}
BENCHMARK(BM_UploadPutImage)->Unit(benchmark::kMicrosecond);

}  // namespace
