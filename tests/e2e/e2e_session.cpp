// The end-to-end session: fork and exec for the program and the window
// manager, a reader thread for standard output, and the input tools run
// through the shell with the session's DISPLAY. Relies on Xvfb, openbox,
// xdotool and wmctrl on PATH.
#include "e2e_session.h"

#include "end_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

namespace {

// Runs a test session as a set of child processes and shell commands. The constructor brings up
// the window manager if one is asked for, then launch forks the program with its output on a pipe
// and its errors in a temporary file. A reader thread cuts the pipe's bytes into timed lines under
// a mutex, and a condition variable wakes the callers that wait for them. Window lookup, input and
// pictures go through shell commands, and click, drag and picture need the id that wait_window
// stored. Whichever call first reaps the program records its exit status for the others.
void pause_briefly() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Makes fd the child's descriptor `to` and closes the original, so that the
// program and whatever it starts hold only their three standard streams.
void move_fd(int fd, int to) {
    // If the target descriptor was closed, open may already have returned that very number;
    // closing it then would lose the stream.
    if (fd < 0 || fd == to) return;
    dup2(fd, to);
    close(fd);
}

// Only the parent returns from here, with the child's pid or -1 when fork fails. A command that
// cannot be executed therefore shows up later, as exit status 127.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int out_fd,
            const std::string& err_path, const std::function<void()>& in_child = {}) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // putenv keeps the pointer rather than a copy; the strings stay alive because the child never
    // leaves this function before exec.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    move_fd(open("/dev/null", O_RDONLY), 0);
    move_fd(out_fd >= 0 ? out_fd : open("/dev/null", O_WRONLY), 1);
    move_fd(
        open(err_path.empty() ? "/dev/null" : err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
        2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The streams are already redirected here, so whatever the hook writes to standard error lands
    // in the error file.
    if (in_child) in_child();
    execvp(args[0], args.data());
    _exit(127);
}

}  // namespace

double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string make_temp_dir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "hopmeter_e2e_XXXXXX").string();
    // mkdtemp replaces the X's in tmpl itself, so the same string then holds the real path; on
    // failure the result is empty.
    return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

Session::Session(WindowManager wm, const std::string& screen) : xvfb_(screen) {
    if (xvfb_.display().empty() || wm == WindowManager::None) return;
    // Openbox announces itself (wmctrl -m answers) before it manages
    // windows and drops a map request that comes in between; its start-up
    // command runs only once it is ready, so that command marks the moment.
    const std::string dir = make_temp_dir();
    const std::string ready = dir + "/ready";
    wm_pid_ =
        spawn({"openbox", "--startup", "touch " + ready}, {"DISPLAY=" + xvfb_.display()}, -1, "");
    while (access(ready.c_str(), F_OK) != 0) pause_briefly();
    std::filesystem::remove_all(dir);
}

Session::~Session() {
    // The value -2 means the exit has not been collected. Once it has, the pid may belong to
    // another process and must not be signalled.
    if (pid_ > 0 && exit_status_ == -2) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // The reader stops only at end of file, so this join has to come after the program was killed;
    // the members it uses must outlive it.
    if (reader_.joinable()) reader_.join();
    if (wm_pid_ > 0) {
        testsupport::end_process(wm_pid_);
    }
    if (!err_path_.empty()) std::remove(err_path_.c_str());
}

bool Session::start(const std::vector<std::string>& args, const std::vector<std::string>& env,
                    const std::function<void()>& in_child) {
    return launch({}, args, env, in_child);
}

bool Session::start_wrapped(const std::vector<std::string>& wrapper,
                            const std::vector<std::string>& args) {
    return launch(wrapper, args, {}, {});
}

bool Session::launch(const std::vector<std::string>& wrapper, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, const std::function<void()>& in_child) {
    if (xvfb_.display().empty()) return false;
    // Close-on-exec: a daemon the program starts (Wine's wineserver) must
    // not keep the write end, or the reader would wait for end of file as
    // long as that daemon lives. dup2 onto standard output clears the flag
    // there only.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    char tmpl[] = "/tmp/hopmeter_e2e_err_XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    err_path_ = tmpl;
    std::vector<std::string> argv = wrapper;
    for (const std::string& part : testsupport::program_command()) argv.push_back(part);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> full_env = {"DISPLAY=" + xvfb_.display()};
    // Entries are applied in order, so a DISPLAY in env would replace the session's own.
    full_env.insert(full_env.end(), env.begin(), env.end());
    pid_ = spawn(argv, full_env, fds[1], err_path_, in_child);
    // The parent must drop its write end, or the reader would never see end of file.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return false;
    }
    // The thread takes over the read end and closes it when it finishes.
    reader_ = std::thread([this, in = fds[0]] { read_stdout(in); });
    return true;
}

void Session::read_stdout(int fd) {
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Taken before locking, so waiting for the mutex does not shift it. Lines completed by one
        // read share this time, and a line split over two reads gets the later one.
        const double t = now_seconds();
        std::lock_guard<std::mutex> lock(mu_);
        partial_.append(buf, static_cast<std::size_t>(n));
        // With "ab\r\ncd" buffered, this stores "ab" with crlf set and leaves "cd" for the next
        // read to complete.
        for (std::size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
            const bool crlf = nl > 0 && partial_[nl - 1] == '\r';
            lines_.push_back({partial_.substr(0, crlf ? nl - 1 : nl), t, crlf});
            partial_.erase(0, nl + 1);
        }
        cv_.notify_all();
    }
    close(fd);
    std::lock_guard<std::mutex> lock(mu_);
    eof_ = true;
    cv_.notify_all();
}

std::string Session::wait_window() {
    for (;;) {
        std::string id =
            run("xdotool search --onlyvisible --name '^hopmeter - pack_tessel$' 2>/dev/null");
        if (!id.empty()) {
            // The search prints one id per line; the first match is used.
            window_ = id.substr(0, id.find('\n'));
            return window_;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // This waitpid has consumed the exit, so the status is kept for wait_exit, which could
            // not collect it a second time.
            exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return "";
        }
        pause_briefly();
    }
}

int Session::wait_exit() {
    if (exit_status_ != -2) return exit_status_;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exit_status_;
}

bool Session::running() {
    if (exit_status_ != -2) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

void Session::send_signal(int sig) {
    if (pid_ > 0 && exit_status_ == -2) kill(pid_, sig);
}

std::vector<Line> Session::lines() {
    std::lock_guard<std::mutex> lock(mu_);
    return lines_;
}

std::size_t Session::wait_line(const std::string& text, std::size_t from) {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
        for (std::size_t i = from; i < lines_.size(); ++i)
            if (lines_[i].text.find(text) != std::string::npos) return i;
        // Checked after the scan, so a match that arrived just before the end is still found. An
        // unfinished last line is not searched.
        if (eof_) return std::string::npos;
        cv_.wait(lock);
    }
}

void Session::wait_lines(std::size_t n) {
    std::unique_lock<std::mutex> lock(mu_);
    // End of file also ends the wait, possibly with fewer than n lines.
    cv_.wait(lock, [&] { return lines_.size() >= n || eof_; });
}

std::string Session::out_text() {
    // After the join nothing more is appended, so the text is complete, including a last line
    // without a line end.
    if (reader_.joinable()) reader_.join();
    std::lock_guard<std::mutex> lock(mu_);
    std::string text;
    for (const Line& l : lines_) text += l.text + (l.crlf ? "\r\n" : "\n");
    return text + partial_;
}

std::string Session::err_text() {
    return read_file(err_path_);
}

std::string Session::err_program_text() {
    const std::string err = err_text();
    // Sanitizer reports open with a line of '=' (ASan, LSan, TSan) or of
    // '-' (the suppressions summary).
    for (std::size_t at = 0; at < err.size(); at = err.find('\n', at) + 1) {
        if (err.compare(at, 10, "==========") == 0 || err.compare(at, 10, "----------") == 0 ||
            err.compare(at, 2, "==") == 0)
            return err.substr(0, at);
        // Without this, npos + 1 would wrap to 0 and the scan would start over forever.
        if (err.find('\n', at) == std::string::npos) break;
    }
    return err;
}

void Session::click(int x, int y) {
    run("xdotool mousemove --window " + window_ + " " + std::to_string(x) + " " +
        std::to_string(y) + " click 1");
}

void Session::drag(int from_x, int from_y, int to_x, int to_y) {
    const auto at = [this](int x, int y) {
        return " mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y);
    };
    std::string command = "xdotool" + at(from_x, from_y) + " mousedown 1";
    // Moving from x 100 to 200 visits 125, 150, 175 and 200. Multiplying before dividing makes the
    // fourth step land exactly on the target.
    for (int k = 1; k <= 4; ++k)
        command += at(from_x + (to_x - from_x) * k / 4, from_y + (to_y - from_y) * k / 4);
    run(command + " mouseup 1");
}

void Session::key(const std::string& keys) {
    run("xdotool key " + keys);
}

void Session::type(const std::string& text) {
    // Single quotes keep the shell from expanding the text, which must not contain one itself.
    run("xdotool type '" + text + "'");
}

void Session::set_interval(const std::string& text) {
    click(135, 562);
    // Eight erasures from the end clear at most eight characters; a longer entry would keep its
    // beginning.
    key("End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
    type(text);
}

Picture Session::picture() {
    return read_picture(run("xwd -silent -id " + window_));
}

std::string Session::run(const std::string& command, int* status) {
    // The assignment covers only the first simple command of the line; a pipeline needs its own sh
    // -c to have DISPLAY throughout.
    const std::string line = "DISPLAY=" + xvfb_.display() + " " + command;
    std::FILE* p = popen(line.c_str(), "r");
    std::string out;
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buf[512];
    // Reads until every holder of the pipe's write end has closed it, so a process left in the
    // background must redirect its output or this blocks.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int rc = pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

}  // namespace e2e
