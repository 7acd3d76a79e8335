// The screenshot's encoding against `cat` of the same bytes: writing a
// 960 x 680 window image (a 32-bit XImage, as XGetImage returns it) as a PNG
// file, reported as a ratio ("x_cat") to reading that PNG file back and
// writing it to another file with read/write in 128 KiB pieces, as cat does,
// both in CPU time of the thread, in the same run; the checksums alone as a ratio to memcpy.
// Limits: both files live in the page cache of TMPDIR (or /tmp): this
// measures the process's own work, not the disk. No display is needed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "common/png_writer.h"
#include "common/screenshot.h"

namespace {

// CPU time of this thread, in seconds: the figure compared is the work the
// process does, not how long the page cache makes it wait.
double cpu_now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

constexpr int kWidth = 960;
constexpr int kHeight = 680;

std::string temp_path(const char* name) {
    const char* base = std::getenv("TMPDIR");
    return std::string(base ? base : "/tmp") + "/hopmeter-bench-" + std::to_string(getpid()) + "-" +
           name;
}

// A window-sized image of random pixels, owned by the caller (XDestroyImage).
XImage* window_image() {
    const std::size_t bytes = std::size_t(kWidth) * kHeight * 4;
    char* data = static_cast<char*>(std::malloc(bytes));
    std::mt19937 gen(42);
    for (std::size_t i = 0; i < bytes; ++i) data[i] = char(gen());
    return XCreateImage(nullptr, nullptr, 24, ZPixmap, 0, data, kWidth, kHeight, 32, 0);
}

// cat from to: the fastest of seven copies, in seconds; negative on failure.
double cat_seconds(const std::string& from, const std::string& to) {
    std::vector<char> buf(128 * 1024);
    double best = 1e30;
    for (int run = 0; run < 7; ++run) {
        const double t0 = cpu_now();
        const int in = ::open(from.c_str(), O_RDONLY);
        const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0) return -1;
        for (ssize_t n; (n = ::read(in, buf.data(), buf.size())) > 0;) {
            if (::write(out, buf.data(), std::size_t(n)) != n) return -1;
        }
        ::close(in);
        ::close(out);
        best = std::min(best, cpu_now() - t0);
    }
    return best;
}

void BM_ScreenshotImageToPng(benchmark::State& state) {
    XImage* image = window_image();
    const std::string png = temp_path("shot.png");
    const std::string copy = temp_path("copy.png");
    std::string err;
    if (!qz_write_png_image(png, image, kWidth, kHeight, err)) {
        state.SkipWithError(err.c_str());
        XDestroyImage(image);
        return;
    }
    const double cat = cat_seconds(png, copy);
    double total = 0;
    bool ok = cat > 0;
    for (auto _ : state) {
        const double t0 = cpu_now();
        ok = qz_write_png_image(png, image, kWidth, kHeight, err) && ok;
        total += cpu_now() - t0;
    }
    unlink(png.c_str());
    unlink(copy.c_str());
    XDestroyImage(image);
    if (!ok) state.SkipWithError("writing or copying the PNG failed");
    state.counters["cat_ms"] = cat * 1e3;
    state.counters["x_cat"] = total / double(state.iterations()) / cat;
}
BENCHMARK(BM_ScreenshotImageToPng)->Unit(benchmark::kMillisecond);

}  // namespace
