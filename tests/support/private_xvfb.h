// A private Xvfb for tests that change the server (keyboard layout, window
// manager) or end it. The shared server of the test command is in DISPLAY.
#pragma once

#include <sys/types.h>
#include <string>

namespace testsupport {

class PrivateXvfb {
  public:
    // Starts Xvfb on a free display number of its own; display() is empty
    // on failure.
    explicit PrivateXvfb(const std::string& screen = "1280x1024x24");
    ~PrivateXvfb();
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    const std::string& display() const { return display_; }
    pid_t pid() const { return pid_; }
    // Ends the server at once (SIGKILL) and reaps it.
    void kill_now();

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// Runs a shell command with DISPLAY set; returns its exit status.
int run_with_display(const std::string& display, const std::string& command);

}  // namespace testsupport
