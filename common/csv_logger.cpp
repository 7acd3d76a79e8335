// QzCsvLogger: appends comma-separated records under one header line.
//
// open() refuses a file whose first line is another header, so one file
// never mixes two layouts; it accepts LF and CR LF line ends. Records are
// written through C stdio in text mode and flushed one by one, so a crash
// loses at most the record being written. A log whose last line was cut off
// by a writer that died mid-line gets its missing line end before the first
// new line, which would otherwise be glued to the broken one.
// Limits: values are written unquoted (a comma or newline in a value breaks
// the layout); write errors are not reported; only "/" separates path
// components; a first line is compared in its first 4095 characters.
#include "common/csv_logger.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#ifdef _WIN32
#include <direct.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kFirstLineMax = 4095;

// What open() learns from a file that is already there.
struct ExistingLog {
    bool has_line = false;       // at least one byte could be read
    std::string first_line;      // trailing CR and LF stripped
    bool ends_mid_line = false;  // the last byte is not a line feed
};

void make_dir(const std::string& path) {
#ifdef _WIN32
    _mkdir(path.c_str());
#else
    ::mkdir(path.c_str(), 0777);
#endif
}

// Binary mode, so that the last-byte seek is allowed and CR LF shows as is.
// Only regular files are read: a FIFO or a terminal named as the log would
// otherwise block here waiting for a writer or for typed input.
std::FILE* open_for_check(const std::string& path) {
#ifdef _WIN32
    return std::fopen(path.c_str(), "rb");
#else
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "rb");
    if (f == nullptr) ::close(fd);
    return f;
#endif
}

bool last_byte_is_not_lf(std::FILE* f) {
    if (std::fseek(f, -1, SEEK_END) != 0) return false;
    return std::fgetc(f) != '\n';
}

// A file that cannot be opened for reading counts as an empty one.
ExistingLog read_existing(const std::string& path) {
    ExistingLog ex;
    std::FILE* f = open_for_check(path);
    if (f == nullptr) return ex;
    // Byte by byte rather than fgets, so an embedded NUL cannot end the
    // comparison early and let a different header pass.
    for (int c; ex.first_line.size() < kFirstLineMax && (c = std::fgetc(f)) != EOF;) {
        ex.first_line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    ex.has_line = !ex.first_line.empty();
    if (ex.has_line) ex.ends_mid_line = last_byte_is_not_lf(f);
    std::fclose(f);
    std::string& line = ex.first_line;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return ex;
}

std::string utc_timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &now);
#else
    gmtime_r(&now, &tm);
#endif
    char buf[64];
    std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return std::string(buf, n);
}

}  // namespace

void qz_create_parent_dirs(const std::string& path) {
    std::size_t last = path.rfind('/');
    if (last == std::string::npos || last == 0) return;
    std::string prefix;
    auto create = [&prefix] {
        if (!prefix.empty() && prefix != ".") make_dir(prefix);
    };
    for (std::size_t i = 0; i < last; ++i) {
        if (path[i] == '/') {
            create();
            prefix += '/';
        } else {
            prefix += path[i];
        }
    }
    create();
}

QzCsvLogger::~QzCsvLogger() {
    close();
}

std::string QzCsvLogger::header() const {
    std::string h = "timestamp,app,event";
    for (const std::string& c : columns) h += "," + c;
    return h;
}

bool QzCsvLogger::open(const std::string& path, const std::string& app_name,
                       const std::vector<std::string>& column_names, std::string& err) {
    close();  // a second open must not leak the first file
    app = app_name;
    columns = column_names;
    qz_create_parent_dirs(path);

    ExistingLog ex = read_existing(path);
    if (ex.has_line && ex.first_line != header()) {
        err = "logging file " + path + " exists with different header '" + ex.first_line +
              "', expected '" + header() + "'; refusing to append/truncate";
        return false;
    }
    fp = std::fopen(path.c_str(), "a");
    if (fp == nullptr) {
        err = "cannot open logging file " + path + ": " + std::strerror(errno);
        return false;
    }
    closed = false;
    if (!ex.has_line) {
        std::fprintf(fp, "%s\n", header().c_str());
    } else if (ex.ends_mid_line) {
        std::fputc('\n', fp);
    }
    std::fflush(fp);
    return true;
}

void QzCsvLogger::log(const std::vector<std::string>& values, const std::string& event) {
    if (fp == nullptr) return;
    std::fprintf(fp, "%s,%s,%s", utc_timestamp().c_str(), app.c_str(), event.c_str());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::fprintf(fp, ",%s", i < values.size() ? values[i].c_str() : "");
    }
    std::fputc('\n', fp);
    std::fflush(fp);
}

void QzCsvLogger::close() {
    if (fp == nullptr || closed) return;
    log({}, "shutdown");
    std::fclose(fp);
    fp = nullptr;
    closed = true;
}
