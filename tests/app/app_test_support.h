// Helpers for the tests that compile the application's unit: a temporary
// stand-in for /proc/stat, a capture of standard output, and a clock whose
// readings the test sets.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace apptest {

// A file under the temporary directory with a unique name, removed at the end.
class TempFile {
  public:
    explicit TempFile(const std::string& content = {}) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "hopmeter_app_XXXXXX").string();
        const int fd = mkstemp(tmpl.data());
        if (fd >= 0) close(fd);
        path_ = tmpl;
        write(content);
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Replaces the whole content; bytes are written as given (NULs included).
    void write(const std::string& content) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << content;
    }
    const char* path() const { return path_.c_str(); }

  private:
    std::string path_;
};

// Points descriptor 1 at an anonymous temporary file until text() is called.
class StdoutCapture {
  public:
    StdoutCapture() {
        std::fflush(stdout);
        file_ = std::tmpfile();
        saved_ = dup(1);
        dup2(fileno(file_), 1);
    }
    ~StdoutCapture() { text(); }

    const std::string& text() {
        if (saved_ < 0) return text_;
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        saved_ = -1;
        std::rewind(file_);
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) text_.append(buf, n);
        std::fclose(file_);
        return text_;
    }

  private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
    std::string text_;
};

// The scripted clock: returns whatever the test last stored.
inline double g_fake_time = 0;
inline double fake_now() {
    return g_fake_time;
}

}  // namespace apptest
