// One end-to-end session: a private Xvfb, optionally openbox on it, and the
// real hopmeter binary on that display, driven by real input (xdotool) and
// window-manager requests (wmctrl). Standard output is read line by line as
// it arrives, with the arrival time of each line; standard error goes to a
// file. Nothing here waits against a clock: every wait is for an event
// (a line, a window, an exit), and the test program's CTest time-out is the
// only bound.
#pragma once

#include <sys/types.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <condition_variable>
#include <mutex>

#include "private_xvfb.h"
#include "program_under_test.h"
#include "window_picture.h"

namespace e2e {

// What the program printed, line by line.
struct Line {
    std::string text;  // without the line end
    double t;          // seconds on the monotonic clock when it was read
    bool crlf;         // the line ended in CR LF rather than LF
};

enum class WindowManager { None, Openbox };

class Session {
  public:
    // The server's screen as Xvfb takes it ("1280x1024x24").
    explicit Session(WindowManager wm = WindowManager::None,
                     const std::string& screen = "1280x1024x24");
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // --- The program ---

    // Starts hopmeter with these arguments (and extra environment entries,
    // "NAME=value") on the session's display. in_child runs in the forked
    // child just before the program is executed (limits, descriptors,
    // capabilities). False when it cannot start.
    bool start(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
               const std::function<void()>& in_child = {});
    // The same, run through a wrapper command that ends by executing its
    // remaining arguments (the program and args).
    bool start_wrapped(const std::vector<std::string>& wrapper,
                       const std::vector<std::string>& args);
    // Waits until the window "hopmeter - pack_tessel" is viewable; its id.
    std::string wait_window();
    // Waits for the program's exit; its exit status, or -1 for a signal.
    int wait_exit();
    // True while the program has not exited.
    bool running();
    void send_signal(int sig);
    pid_t pid() const { return pid_; }

    // --- Output ---

    // Lines read so far (a copy).
    std::vector<Line> lines();
    // Waits until a line at index >= from contains text; its index.
    std::size_t wait_line(const std::string& text, std::size_t from = 0);
    // Waits until at least n lines were read.
    void wait_lines(std::size_t n);
    // Everything printed on standard output / error; stdout waits for its end
    // of file, so call these after wait_exit.
    std::string out_text();
    std::string err_text();
    // Standard error up to a sanitizer's report, if a sanitizer build
    // wrote one at exit.
    std::string err_program_text();

    // --- Input and requests (on the window found by wait_window) ---

    // A click of button 1 at window coordinates.
    void click(int x, int y);
    // Button 1 pressed at one point, moved in steps to another, released.
    void drag(int from_x, int from_y, int to_x, int to_y);
    const std::string& window() const { return window_; }
    // Key names as xdotool takes them ("BackSpace", "alt+F4").
    void key(const std::string& keys);
    void type(const std::string& text);
    // Replaces the interval entry's text by clicking it, erasing and typing.
    void set_interval(const std::string& text);
    // The window as the server shows it now.
    Picture picture();
    // Takes pictures until ready(picture) holds; that picture.
    template <typename Ready>
    Picture picture_when(Ready ready) {
        for (;;) {
            Picture p = picture();
            if (!p.empty() && ready(p)) return p;
        }
    }
    // A shell command with DISPLAY set to the session's display; its output.
    std::string run(const std::string& command, int* status = nullptr);

    const std::string& display() const { return xvfb_.display(); }
    testsupport::PrivateXvfb& xvfb() { return xvfb_; }

  private:
    bool launch(const std::vector<std::string>& wrapper, const std::vector<std::string>& args,
                const std::vector<std::string>& env, const std::function<void()>& in_child);
    void read_stdout(int fd);

    testsupport::PrivateXvfb xvfb_;
    pid_t wm_pid_ = -1;
    pid_t pid_ = -1;
    int exit_status_ = -2;
    std::string window_;
    std::string err_path_;
    std::thread reader_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Line> lines_;
    std::string partial_;
    bool eof_ = false;
};

// Seconds on the monotonic clock.
double now_seconds();
// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::string& path);
// A fresh directory under the temporary directory, removed by its owner.
std::string make_temp_dir();

}  // namespace e2e
