// The hopmeter binary against X servers that cannot be used: one that
// takes the connection and never answers must count as no display
// ("cannot open display", status 1), not hold the program for ever.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "program_under_test.h"
#include "run_program.h"

namespace {

// A TCP listener on 127.0.0.1, port 6000 + display number, that never
// accepts: the kernel completes the connection, nobody ever answers.
class SilentServer {
  public:
    SilentServer() {
        for (int n = 40; n < 100 && display_ < 0; ++n) {
            fd_ = socket(AF_INET, SOCK_STREAM, 0);
            if (fd_ < 0) return;
            sockaddr_in addr = {};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<uint16_t>(6000 + n));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                listen(fd_, 8) == 0) {
                display_ = n;
                break;
            }
            close(fd_);
            fd_ = -1;
        }
    }
    ~SilentServer() {
        if (fd_ >= 0) close(fd_);
    }
    // "127.0.0.1:N", or empty when no port was free.
    std::string display() const {
        return display_ < 0 ? "" : "127.0.0.1:" + std::to_string(display_);
    }

  private:
    int fd_ = -1;
    int display_ = -1;
};

TEST(HopmeterDisplay, ServerThatNeverAnswersIsNoDisplay) {
    SilentServer server;
    ASSERT_NE(server.display(), "") << "no free port for a display";
    const testsupport::ProgramRun run = testsupport::run_program(testsupport::program_command(), {},
                                                                 {{"DISPLAY", server.display()}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "hopmeter: cannot open display\n");
    EXPECT_EQ(run.out, "");
}

}  // namespace
