// qz_replace_file on Windows: the C runtime's rename refuses an existing
// target, MoveFileEx with MOVEFILE_REPLACE_EXISTING replaces it.
#include <windows.h>

#include <cerrno>

#include "common/metrics_file.h"

bool qz_replace_file(const char* from, const char* to) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return true;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
}
