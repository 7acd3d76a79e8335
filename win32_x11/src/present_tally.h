// What presentation has sent to the X server, over every window since the
// process started: image requests and the pixels they carried. The tests
// that bound what one frame uploads read it; nothing else does.
#pragma once

#include <cstdint>

namespace w32x {

struct UploadTally {
    uint64_t requests = 0;
    uint64_t pixels = 0;
};

UploadTally upload_tally();

}  // namespace w32x
