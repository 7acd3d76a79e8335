// Captures what the code under test writes to standard output and standard
// error by pointing descriptors 1 and 2 at two files in a private temporary
// directory. Not tmpfile(): on Windows it creates its file in the root of
// the current drive, which fails without the right to write there and
// when several programs run at once under Wine.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "temp_dir.h"

namespace testsupport {

class StdCapture {
  public:
    StdCapture() : dir_("hopmeter-capture") {
        std::fflush(stdout);
        std::fflush(stderr);
        if (!dir_.ok()) return;
        out_ = std::fopen(dir_.file("out").c_str(), "w+b");
        err_ = std::fopen(dir_.file("err").c_str(), "w+b");
        if (!out_ || !err_) return;
        saved_out_ = dup(1);
        saved_err_ = dup(2);
        dup2(fileno(out_), 1);
        dup2(fileno(err_), 2);
    }
    ~StdCapture() { finish(); }

    // Restores the descriptors; the captured text stays readable.
    void finish() {
        if (finished_) return;
        finished_ = true;
        std::fflush(stdout);
        std::fflush(stderr);
        if (saved_out_ >= 0) {
            dup2(saved_out_, 1);
            dup2(saved_err_, 2);
            close(saved_out_);
            close(saved_err_);
        }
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
        if (!f) return text;
        std::rewind(f);
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
        return text;
    }

    TempDir dir_;  // first: it outlives the two files
    FILE* out_ = nullptr;
    FILE* err_ = nullptr;
    int saved_out_ = -1;
    int saved_err_ = -1;
    bool finished_ = false;
    std::string out_text_;
    std::string err_text_;
};

}  // namespace testsupport
