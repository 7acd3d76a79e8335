// QzCsvLogger: appends comma-separated records under one header line.
//
// open() refuses a file whose first line is another header, so one file
// never mixes two layouts; it accepts LF and CR LF line ends. It also
// refuses a file that exists but cannot be read (its header cannot be
// checked) and anything that is not a regular file: a FIFO or a terminal
// would block the program before its window shows, and a pipe's reader
// could stop taking records at any moment.
//
// Each record is built whole and handed to the file in one write on a
// descriptor opened for appending. When the file system takes only part of
// it (a full disk, a file-size limit), the part is cut off again, so the
// log never holds half a record; if even that fails, the next record that
// can be written starts with a line end of its own instead of being glued
// to the cut one. The same holds for a log whose last line was cut off by
// a writer that died mid-line. A write error is reported once, when the
// first record is lost; records are tried again as they come.
// Limits: values are written unquoted (a comma or newline in a value breaks
// the layout); only "/" separates path components; a first line is
// compared in its first 4095 characters. On Windows records go through
// C stdio and a cut record is not removed.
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

// What open() learns from the path before it appends.
struct ExistingLog {
    bool exists = false;         // there is a file to append to
    bool has_line = false;       // at least one byte could be read
    std::string first_line;      // trailing CR and LF stripped
    bool ends_mid_line = false;  // the last byte is not a line feed
    std::string refusal;         // why the path cannot be used; empty when it can
};

#ifndef _WIN32
std::string not_regular(const std::string& path) {
    return "cannot open logging file " + path + ": not a regular file";
}
#endif

std::string cannot_read(const std::string& path, int error) {
    return "logging file " + path + " exists but cannot be read (" + std::strerror(error) +
           "); refusing to append";
}

bool make_dir(const std::string& path) {
#ifdef _WIN32
    return _mkdir(path.c_str()) == 0;
#else
    return ::mkdir(path.c_str(), 0777) == 0;
#endif
}

bool is_dir(const std::string& path) {
    struct stat st;
#ifdef _WIN32
    // A bare drive ("C:") names the drive's current directory, which the C
    // runtime's stat does not find; its root is the directory meant.
    if (path.size() == 2 && path[1] == ':') return ::stat((path + "/").c_str(), &st) == 0;
#endif
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == S_IFDIR;
}

// Binary mode, so that the last-byte seek is allowed and CR LF shows as is.
// Opened without blocking, so that a FIFO is seen for what it is instead
// of waiting for a writer.
std::FILE* open_for_check(const std::string& path, ExistingLog& ex) {
#ifdef _WIN32
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ex.exists = f != nullptr;
    return f;
#else
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Not there: a new log. Anything else is a file whose header cannot
        // be checked, or a path that cannot be opened at all.
        if (errno == EACCES || errno == EPERM) ex.refusal = cannot_read(path, errno);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ex.refusal = S_ISDIR(st.st_mode)
                         ? "cannot open logging file " + path + ": " + std::strerror(EISDIR)
                         : not_regular(path);
        ::close(fd);
        return nullptr;
    }
    ex.exists = true;
    std::FILE* f = fdopen(fd, "rb");
    if (f == nullptr) {
        ex.refusal = cannot_read(path, errno);
        ::close(fd);
    }
    return f;
#endif
}

bool last_byte_is_not_lf(std::FILE* f) {
    if (std::fseek(f, -1, SEEK_END) != 0) return false;
    return std::fgetc(f) != '\n';
}

ExistingLog read_existing(const std::string& path) {
    ExistingLog ex;
    std::FILE* f = open_for_check(path, ex);
    if (f == nullptr) return ex;
    // Byte by byte rather than fgets, so an embedded NUL cannot end the
    // comparison early and let a different header pass.
    int c = 0;
    while (ex.first_line.size() < kFirstLineMax && (c = std::fgetc(f)) != EOF) {
        ex.first_line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    if (c == EOF && std::ferror(f)) ex.refusal = cannot_read(path, errno);
    ex.has_line = !ex.first_line.empty();
    if (ex.has_line) ex.ends_mid_line = last_byte_is_not_lf(f);
    std::fclose(f);
    std::string& line = ex.first_line;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return ex;
}

// For appending; a FIFO put in place since the check must not block here.
std::FILE* open_for_append(const std::string& path, std::string& err) {
#ifdef _WIN32
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (f == nullptr) err = "cannot open logging file " + path + ": " + std::strerror(errno);
    return f;
#else
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        err = errno == ENXIO ? not_regular(path)
                             : "cannot open logging file " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = not_regular(path);
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "a");
    if (f == nullptr) {
        err = "cannot open logging file " + path + ": " + std::strerror(errno);
        ::close(fd);
    }
    return f;
#endif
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

#ifndef _WIN32
// Bytes written before the first failure; errno tells the failure.
std::size_t write_some(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}
#endif

}  // namespace

int qz_create_parent_dirs(const std::string& path) {
    std::size_t last = path.rfind('/');
    if (last == std::string::npos || last == 0) return 0;
    std::vector<std::string> made;
    int error = 0;
    std::string prefix;
    auto create = [&] {
        if (error != 0 || prefix.empty() || prefix == ".") return;
        if (make_dir(prefix)) {
            made.push_back(prefix);
        } else if (errno != EEXIST) {
            error = errno;
        } else if (!is_dir(prefix)) {
            error = ENOTDIR;
        }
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
    if (error != 0) {
        for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
    }
    return error;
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
    if (const int error = qz_create_parent_dirs(path)) {
        err = "cannot open logging file " + path + ": " + std::strerror(error);
        return false;
    }
    ExistingLog ex = read_existing(path);
    if (!ex.refusal.empty()) {
        err = ex.refusal;
        return false;
    }
    if (ex.has_line && ex.first_line != header()) {
        err = "logging file " + path + " exists with different header '" + ex.first_line +
              "', expected '" + header() + "'; refusing to append/truncate";
        return false;
    }
    fp = open_for_append(path, err);
    if (fp == nullptr) return false;
    path_ = path;
    mid_line_ = ex.ends_mid_line;
    failing_ = false;
    if (!ex.has_line && !write_record(header() + "\n", nullptr)) {
        err = "cannot write logging file " + path + ": " + std::strerror(errno);
        std::fclose(fp);
        fp = nullptr;
        if (!ex.exists) std::remove(path.c_str());
        return false;
    }
    closed = false;
    return true;
}

bool QzCsvLogger::write_record(const std::string& line, std::string* new_error) {
    const std::string data = mid_line_ ? "\n" + line : line;
#ifdef _WIN32
    bool ok = std::fwrite(data.data(), 1, data.size(), fp) == data.size();
    ok = std::fflush(fp) == 0 && ok;
    if (!ok) std::clearerr(fp);
#else
    const int fd = fileno(fp);
    struct stat st;
    const bool sized = fstat(fd, &st) == 0;
    const std::size_t done = write_some(fd, data);
    const int error = errno;
    const bool ok = done == data.size();
    // Cut the part off again, unless someone else appended meanwhile.
    if (!ok && done > 0) {
        struct stat now;
        const bool ours =
            sized && fstat(fd, &now) == 0 && now.st_size == st.st_size + static_cast<off_t>(done);
        if (!ours || ftruncate(fd, st.st_size) != 0) mid_line_ = true;
    }
    errno = error;
#endif
    if (ok) {
        mid_line_ = false;
        failing_ = false;
        return true;
    }
    if (!failing_ && new_error != nullptr) {
        *new_error = "cannot write logging file " + path_ + ": " + std::strerror(errno) +
                     "; records are lost until it can be written again";
    }
    failing_ = true;
    return false;
}

bool QzCsvLogger::log(const std::vector<std::string>& values, const std::string& event,
                      std::string* new_error) {
    if (fp == nullptr) return false;
    std::string line = utc_timestamp() + "," + app + "," + event;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        line += ",";
        if (i < values.size()) line += values[i];
    }
    line += "\n";
    return write_record(line, new_error);
}

void QzCsvLogger::close(std::string* new_error) {
    if (fp == nullptr || closed) return;
    log({}, "shutdown", new_error);
    std::fclose(fp);
    fp = nullptr;
    closed = true;
}
