// Which hopmeter the tests that start the program run: the build's own
// (HOPMETER_EXE), or hopmeter.exe through an emulator such as Wine
// (HOPMETER_EMULATOR, with HOPMETER_E2E_WINDOWS), where the expectations
// follow Windows: lines end in CR LF, and there is no SIGTERM.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

#ifdef HOPMETER_E2E_WINDOWS
inline constexpr bool kWindowsProgram = true;
#else
inline constexpr bool kWindowsProgram = false;
#endif

// The exit status once the X server under the program went away: ours
// closes in order (0); Wine ends a Windows program that lost its X server
// itself, with status 1 and without running its exit handlers. (A Windows
// machine has no X server to lose.)
inline constexpr int kStatusAfterServerLoss = kWindowsProgram ? 1 : 0;

// The command line that starts the program, before its own arguments.
inline std::vector<std::string> program_command() {
#ifdef HOPMETER_EMULATOR
    return {HOPMETER_EMULATOR, HOPMETER_EXE};
#else
    return {HOPMETER_EXE};
#endif
}

// Text as the program writes it to a stream in text mode: on Windows every
// LF goes out as CR LF.
inline std::string program_text(const std::string& text) {
    if (!kWindowsProgram) return text;
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace testsupport
