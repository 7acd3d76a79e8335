// Shared by the worker and screenshot tests: a private temporary directory,
// whole-file reading and writing, and a probe program run as a child
// process that can be signalled, watched and reaped, and the check of its
// quiet ending.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

extern char** environ;

namespace worker_support {

using testsupport::TempDir;

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Exit {
    bool exited = false;
    int status = -1;
    int signal = 0;
    std::string err;
};

// The probe ended by itself with status 0 and wrote nothing on standard
// error.
inline void expect_quiet_exit_zero(const Exit& end) {
    EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.err, "");
}

// A probe program with the given arguments and PROBE_ variables (those of
// the test's own environment are left out); its standard error goes to a
// temporary file.
class Probe {
  public:
    Probe(const char* program, const std::vector<std::string>& args,
          const std::map<std::string, std::string>& env) {
        std::vector<std::string> env_text;
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "PROBE_", 6) != 0) env_text.push_back(*e);
        }
        for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
        std::vector<std::string> argv_text = {program};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        for (std::string& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
        err_ = std::tmpfile();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (err_ != nullptr) posix_spawn_file_actions_adddup2(&actions, fileno(err_), 2);
        if (posix_spawn(&pid_, program, &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Probe() {
        if (running()) {
            kill(pid_, SIGKILL);
            wait();
        }
        if (err_ != nullptr) std::fclose(err_);
    }

    bool started() const { return pid_ > 0; }
    void send(int sig) {
        if (running()) kill(pid_, sig);
    }
    // Reaps the process when it has ended; wait() then reports it.
    bool running() {
        if (pid_ <= 0 || reaped_) return false;
        reaped_ = waitpid(pid_, &wstatus_, WNOHANG) == pid_;
        return !reaped_;
    }

    Exit wait() {
        Exit result;
        if (pid_ <= 0) return result;
        while (!reaped_ && waitpid(pid_, &wstatus_, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        const int wstatus = wstatus_;
        result.exited = WIFEXITED(wstatus);
        if (result.exited) result.status = WEXITSTATUS(wstatus);
        if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
        std::rewind(err_);
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, err_)) > 0;) {
            result.err.append(buf, n);
        }
        return result;
    }

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int wstatus_ = 0;
    std::FILE* err_ = nullptr;
};

// The header of the log that the worker writes for hopmeter.
inline const char* const kHeader =
    "timestamp,app,event,cpu_user_jiffies,cpu_system_jiffies,cpu_idle_jiffies,cpu_iowait_jiffies";

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace worker_support
