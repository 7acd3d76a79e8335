// A file of the harness's own under /tmp, made once per process, for the
// code that reads or writes files.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace fuzz {

inline std::string make_scratch_file(const char* tag) {
    std::string path = std::string("/tmp/hopmeter_fuzz_") + tag + "_XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) std::abort();
    close(fd);
    return path;
}

}  // namespace fuzz
