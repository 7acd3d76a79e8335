// Ends a child the tests started (an X server, a window manager) and reaps
// it, also when the child sleeps through its SIGTERM.
#pragma once

#include <sys/types.h>

namespace testsupport {

// Sends SIGTERM, again every second while the child lives; returns once it
// is reaped.
void end_process(pid_t pid);

}  // namespace testsupport
