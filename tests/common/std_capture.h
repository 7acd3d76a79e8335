// Captures what the code under test writes to standard output and standard
// error by pointing descriptors 1 and 2 at anonymous temporary files.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace testsupport {

class StdCapture {
  public:
    StdCapture() {
        std::fflush(stdout);
        std::fflush(stderr);
        out_ = std::tmpfile();
        err_ = std::tmpfile();
        saved_out_ = dup(1);
        saved_err_ = dup(2);
        dup2(fileno(out_), 1);
        dup2(fileno(err_), 2);
    }
    ~StdCapture() { finish(); }

    // Restores the descriptors; the captured text stays readable.
    void finish() {
        if (saved_out_ < 0) return;
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(saved_out_, 1);
        dup2(saved_err_, 2);
        close(saved_out_);
        close(saved_err_);
        saved_out_ = saved_err_ = -1;
        out_text_ = slurp(out_);
        err_text_ = slurp(err_);
    }
    const std::string& out() {
        finish();
        return out_text_;
    }
    const std::string& err() {
        finish();
        return err_text_;
    }

  private:
    static std::string slurp(FILE* f) {
        std::string text;
        std::rewind(f);
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
        return text;
    }

    FILE* out_ = nullptr;
    FILE* err_ = nullptr;
    int saved_out_ = -1;
    int saved_err_ = -1;
    std::string out_text_;
    std::string err_text_;
};

}  // namespace testsupport
