// A Win32 program written only with the text, conversion, process and clock
// calls of win32_x11 (and the DC calls they need). compile_both.sh compiles
// it unchanged against the real Windows headers (mingw-w64) and against
// ours, so a signature or type that differs from Windows fails to build;
// the build also links it against win32_x11.
#include <windows.h>

static int measure_and_draw(HDC dc) {
    HFONT font =
        CreateFontW(-13, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, FIXED_PITCH | FF_MODERN, L"Consolas");
    LOGFONTW lf = {};
    lf.lfHeight = 20;
    lf.lfWeight = FW_NORMAL;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    HFONT other = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    SIZE size;
    GetTextExtentPoint32W(dc, L"MMMM", 4, &size);
    SetTextAlign(dc, TA_LEFT | TA_BASELINE);
    BOOL drawn = TextOutW(dc, 0, tm.tmAscent, L"text", 4);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteObject(other);
    return drawn && (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0 ? size.cx : -1;
}

static int convert(const char* utf8) {
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    WCHAR wide[64];
    if (n <= 0 || n > 64 || !MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, n)) return -1;
    char back[256];
    BOOL* used_default = nullptr;
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, n, back, sizeof back, nullptr,
                               used_default);
}

static DWORD process(DWORD pid) {
    HANDLE h = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
                           FALSE, pid);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD code = 0;
    if (GetExitCodeProcess(h, &code) && code == STILL_ACTIVE) TerminateProcess(h, 1);
    if (WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0) code = WAIT_FAILED;
    DWORD id = GetProcessId(h);
    CloseHandle(h);
    SetLastError(ERROR_SUCCESS);
    return id == pid ? code : ERROR_ACCESS_DENIED;
}

int main() {
    DWORD start = GetTickCount();
    ULONGLONG start64 = GetTickCount64();
    HDC dc = CreateCompatibleDC(nullptr);
    int width = measure_and_draw(dc);
    DeleteDC(dc);
    Sleep(1);
    int bytes = convert("h\xC3\xA9llo");
    // Process id 0 names no process: the open fails and nothing is killed.
    DWORD code = process(0);
    return (GetTickCount() - start < 1000000u && GetTickCount64() >= start64 && width > 0 &&
            bytes > 0 && code != 12345u)
               ? 0
               : 1;
}
