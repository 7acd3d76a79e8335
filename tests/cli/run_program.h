// Runs a program to completion with a chosen environment and returns its
// exit status and everything it wrote to standard output and error. The
// command is the path and its arguments; an emulator goes first in it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

struct ProgramRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// env_changes: name -> value, or name -> nullopt to remove the variable.
inline ProgramRun run_program(
    const std::vector<std::string>& command, const std::vector<std::string>& args,
    const std::map<std::string, std::optional<std::string>>& env_changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (env_changes.count(entry.substr(0, entry.find('='))) == 0) env.push_back(entry);
    }
    for (const auto& [name, value] : env_changes) {
        if (value) env.push_back(name + "=" + *value);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_text = command;
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Anonymous temporary files instead of pipes: no risk of a full pipe
    // blocking the child while we wait for it.
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    ProgramRun run;
    if (out == nullptr || err == nullptr) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fileno(out), 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(err), 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int rc =
        posix_spawn(&pid, command.front().c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
        int wstatus = 0;
        while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    }
    auto slurp = [](FILE* f) {
        std::string text;
        std::rewind(f);
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
        return text;
    };
    run.out = slurp(out);
    run.err = slurp(err);
    return run;
}

}  // namespace testsupport
