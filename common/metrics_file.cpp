// QzMetricsFile and the exposition helpers: the node_exporter textfile
// collector reads every "*.prom" file of its directory at each scrape, so
// a file is written under a hidden temporary name in the same directory
// (same file system, so that rename(2) replaces the old file at once) and
// then renamed over it; a reader sees the old file or the new one, never
// a part. The temporary name carries the pid so that two writers of one
// path do not share it.
//
// Label values follow the text exposition format: inside double quotes,
// "\\", "\"" and "\n" are the only escapes, and the value must be UTF-8
// (the collector refuses a file with anything else). Process names may
// hold any byte, so a byte outside well-formed UTF-8 is written as the text
// \xHH.
// Relies on: qz_replace_file (metrics_file_posix.cpp, metrics_file_win32.cpp).
// Limits: no fsync: after a crash the file may be the old one or empty,
// which the next sample replaces; only "/" separates path components.
#include "common/metrics_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/csv_logger.h"

#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace {

// Length of the well-formed UTF-8 sequence at s (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF), or 0.
std::size_t utf8_length(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < len || b(1) < lo || b(1) > hi) return 0;
    for (std::size_t i = 2; i < len; ++i)
        if (b(i) < 0x80 || b(i) > 0xBF) return 0;
    return len;
}

std::string temp_beside(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + name + "." + std::to_string(static_cast<long>(getpid())) + ".tmp";
}

std::string failure(const std::string& path, int error) {
    return "cannot write metrics file " + path + ": " + std::strerror(error);
}

}  // namespace

void qz_metrics_family(std::string& out, const char* name, const char* type, const char* help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

void qz_metrics_label_value(std::string& out, std::string_view value) {
    while (!value.empty()) {
        const char c = value[0];
        const std::size_t len = utf8_length(value);
        if (len == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\\\x%02x", static_cast<unsigned char>(c));
            out += hex;
            value.remove_prefix(1);
            continue;
        }
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out.append(value.data(), len);
        value.remove_prefix(len);
    }
}

bool QzMetricsFile::open(const std::string& file, std::string& err) {
    path = file;
    temp = temp_beside(file);
    qz_create_parent_dirs(file);
    struct stat st {};
    if (stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        err = failure(file, EISDIR);
        return false;
    }
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        err = failure(file, errno);
        return false;
    }
    close(fd);
    unlink(temp.c_str());
    return true;
}

bool QzMetricsFile::write(const std::string& text, std::string& err) {
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        err = failure(path, errno);
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            close(fd);
            unlink(temp.c_str());
            err = failure(path, error);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0 || !qz_replace_file(temp.c_str(), path.c_str())) {
        const int error = errno;
        unlink(temp.c_str());
        err = failure(path, error);
        return false;
    }
    return true;
}
