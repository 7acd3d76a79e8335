// A stand-in application with a real window for the worker's screenshot:
// with the process-wide state of probe_globals.cpp (as the application's
// unit defines it), it opens the display, creates, maps and draws a
// 120 x 80 window (background 0x204080, a 30 x 20 patch of 0xFF0000 at
// 10,10), starts the worker with the real window capture and serves the
// window's events. PROBE_MAIN:
//   wait        serve until the worker or a signal ends the process
//   close-at=S  S seconds after start, close the display and return 0, as
//               the application does when its window is closed
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/options.h"
#include "common/worker.h"
#include "xlib/xlib.h"

// The process-wide state is defined in probe_globals.cpp.

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    XInitThreads();
    const int parsed =
        qz_options_parse(argc, argv, "hopmeter", "1.0.0", nullptr, {}, g_qz_log_columns, g_opts);
    if (parsed != kQzOptionsGoOn) return parsed == kQzOptionsAnswered ? 0 : 2;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return 1;
    const int screen = QZXDefaultScreen(d);
    Window w = XCreateSimpleWindow(d, QZXRootWindow(d, screen), 20, 20, 120, 80, 1,
                                   QZXBlackPixel(d, screen), 0x204080);
    qz_start_common(d, w);
    XStoreName(d, w, "worker display probe");
    XSelectInput(d, w, 0x2804d);
    XMapWindow(d, w);
    GC gc = QZXDefaultGC(d, screen);
    XSetForeground(d, gc, 0xFF0000);
    XFillRectangle(d, w, gc, 10, 10, 30, 20);
    XFlush(d);
    qz_frame_drawn();

    const char* mode = std::getenv("PROBE_MAIN");
    const char* close_at =
        mode != nullptr && std::strncmp(mode, "close-at=", 9) == 0 ? mode + 9 : nullptr;
    const double close_after = close_at != nullptr ? std::atof(close_at) : -1;
    for (;;) {
        while (XPending(d) != 0) {
            XEvent ev;
            XNextEvent(d, &ev);
        }
        const std::chrono::duration<double> since = std::chrono::steady_clock::now() - start;
        if (close_after >= 0 && since.count() >= close_after) break;
        QZXWaitForInput(d, 10);
    }
    XCloseDisplay(d);
    return 0;
}
