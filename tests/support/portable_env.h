// Setting and removing environment variables in tests on both systems:
// POSIX setenv/unsetenv, and the C runtime's _putenv_s on Windows, where an
// empty value removes the variable (a Windows environment cannot hold an
// empty one).
#pragma once

#include <cstdlib>

namespace testsupport {

inline void set_env(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

inline void unset_env(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

}  // namespace testsupport
