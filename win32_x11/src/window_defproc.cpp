// DefWindowProcW: Win32's default answers for the messages a window
// procedure passes on.
//
// WM_CLOSE destroys the window, WM_PAINT validates (BeginPaint/EndPaint),
// Alt+F4 becomes WM_SYSCOMMAND SC_CLOSE and so WM_CLOSE, WM_NCCREATE allows
// creation. Everything else answers 0.
#include <windows.h>

extern "C" LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SYSKEYDOWN:
            if (wp == VK_F4 && (HIWORD(lp) & KF_ALTDOWN)) {
                SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_SYSCOMMAND:
            if ((wp & 0xFFF0) == SC_CLOSE) SendMessageW(hwnd, WM_CLOSE, 0, 0);
            return 0;
        default:
            return 0;
    }
}
