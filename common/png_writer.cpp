// qz_write_png_rows / qz_write_png_rgb: an 8-bit RGB image as a PNG file
// without compression.
//
// The scanlines (filter type 0 each) go into one IDAT chunk as a zlib
// stream (RFC 1950) of stored deflate blocks (RFC 1951 section 3.2.4), at
// most 65535 bytes each, so any PNG reader accepts the file; it is only
// larger than a compressed one. The file is written with plain descriptor
// writes under a temporary name in the target's directory; every short
// write, the sync and the close are checked, and only a complete file is
// renamed over the target, so a full disk or any other failure leaves the
// previous picture as it was and no broken one. A target that exists but
// is not a regular file (a FIFO, a device) is refused: nothing is opened
// that could block. A symbolic link to a picture stays a link; the picture
// it names is replaced, keeping its permission bits (not its owner).
// The file is produced in one pass through a 128 KiB buffer: rows are
// converted by the caller's row source straight into the stored blocks, and
// both checksums are updated as bytes are added, so the image is never held
// a second time. Limits: the IDAT chunk must stay below the PNG length limit
// of 2^31 - 1 bytes.
#include "common/png_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <utility>

#include "common/csv_logger.h"

#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kStoredBlockMax = 65535;  // LEN is 16 bits
constexpr std::uint64_t kChunkLengthMax = 0x7FFFFFFFu;
// zlib header: CM 8 (deflate), CINFO 7 (32 KiB window), FLEVEL 0, and a
// FCHECK that makes the pair a multiple of 31 (RFC 1950 section 2.2).
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x01};

void put_be32(std::uint8_t* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = std::uint8_t(v >> (24 - 8 * i));
}

bool write_all(int fd, const std::uint8_t* p, std::size_t left) {
    while (left > 0) {
        std::size_t step = left < (1u << 30) ? left : (1u << 30);
        auto n = ::write(fd, p, static_cast<unsigned>(step));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

// The file as it is produced: bytes gather in one buffer that is written
// out whenever it fills, with the CRC of the open chunk and the Adler-32 of
// the filtered data kept up to date as bytes are added. After a failed
// write nothing more is written; `ok` reports it at the end.
class PngOut {
  public:
    explicit PngOut(int fd) : fd_(fd), buf_(kBufferBytes) {}

    bool ok() const { return ok_; }
    int error() const { return error_; }  // errno of the failed write

    void put(const std::uint8_t* p, std::size_t n) {
        while (n > 0) {
            if (used_ == buf_.size()) flush();
            const std::size_t take = std::min(n, buf_.size() - used_);
            std::memcpy(buf_.data() + used_, p, take);
            commit(take);
            p += take;
            n -= take;
        }
    }
    void put_be32(std::uint32_t v) {
        std::uint8_t b[4];
        ::put_be32(b, v);
        put(b, 4);
    }
    // Room for n more bytes (n at most the buffer's size), to be filled by
    // the caller and then committed.
    std::uint8_t* reserve(std::size_t n) {
        if (buf_.size() - used_ < n) flush();
        return buf_.data() + used_;
    }
    void commit(std::size_t n) {
        const std::uint8_t* p = buf_.data() + used_;
        if (in_chunk_) crc_ = qz_crc32(p, n, crc_);
        if (in_data_) adler_ = qz_adler32(p, n, adler_);
        used_ += n;
    }

    // A chunk's length and type; its CRC covers the type and what follows
    // until end_chunk.
    void begin_chunk(std::uint32_t length, const char type[4]) {
        put_be32(length);
        in_chunk_ = true;
        crc_ = 0;
        put(reinterpret_cast<const std::uint8_t*>(type), 4);
    }
    void end_chunk() {
        in_chunk_ = false;
        put_be32(crc_);
    }
    void begin_data() { in_data_ = true; }
    std::uint32_t end_data() {
        in_data_ = false;
        return adler_;
    }

    void flush() {
        if (ok_ && used_ > 0 && !write_all(fd_, buf_.data(), used_)) {
            ok_ = false;
            error_ = errno;
        }
        used_ = 0;
    }

  private:
    static constexpr std::size_t kBufferBytes = 128 * 1024;
    int fd_;
    std::vector<std::uint8_t> buf_;
    std::size_t used_ = 0;
    bool ok_ = true;
    int error_ = 0;
    bool in_chunk_ = false;
    bool in_data_ = false;
    std::uint32_t crc_ = 0;
    std::uint32_t adler_ = 1;
};

void put_head(PngOut& out, std::int32_t width, std::int32_t height) {
    out.put(kSignature, 8);
    out.begin_chunk(13, "IHDR");
    out.put_be32(std::uint32_t(width));
    out.put_be32(std::uint32_t(height));
    // bit depth 8, colour type 2 (RGB), compression 0, filter 0, no interlace
    const std::uint8_t rest[5] = {8, 2, 0, 0, 0};
    out.put(rest, 5);
    out.end_chunk();
}

// The filtered data R (each row a filter byte 0, then its pixels unchanged)
// cut into stored blocks as it is produced. A row that fits into what is
// left of the current block is converted straight into the output buffer;
// only a row that straddles two blocks passes through `row`.
class StoredBlocks {
  public:
    StoredBlocks(PngOut& out, std::uint64_t total) : out_(out), left_(total) {}

    void put(const std::uint8_t* p, std::size_t n) {
        while (n > 0) {
            open_block();
            const std::size_t take = std::min<std::size_t>(n, block_left_);
            out_.put(p, take);
            block_left_ -= take;
            p += take;
            n -= take;
        }
    }
    void put_row(QzPngRowSource source, const void* context, int y, std::size_t bytes,
                 std::vector<std::uint8_t>& row) {
        const std::uint8_t filter = 0;
        put(&filter, 1);
        open_block();
        if (bytes <= block_left_) {
            source(context, y, out_.reserve(bytes));
            out_.commit(bytes);
            block_left_ -= bytes;
            return;
        }
        row.resize(bytes);
        source(context, y, row.data());
        put(row.data(), bytes);
    }

  private:
    void open_block() {
        if (block_left_ > 0 || left_ == 0) return;
        const std::uint64_t len = std::min<std::uint64_t>(left_, kStoredBlockMax);
        left_ -= len;
        const std::uint16_t n = std::uint16_t(len);
        const std::uint16_t nlen = std::uint16_t(~n);
        out_.end_data();  // the block header is not image data
        const std::uint8_t head[5] = {std::uint8_t(left_ == 0 ? 1 : 0),  // BFINAL, BTYPE 00
                                      std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(nlen),
                                      std::uint8_t(nlen >> 8)};
        out_.put(head, 5);
        out_.begin_data();
        block_left_ = len;
    }

    PngOut& out_;
    std::uint64_t left_;            // filtered bytes not yet given a block
    std::uint64_t block_left_ = 0;  // bytes still to come in the open block
};

std::uint64_t filtered_size(std::int32_t width, std::int32_t height) {
    return std::uint64_t(height) * (1 + 3 * std::uint64_t(width));
}

std::uint64_t stored_blocks(std::uint64_t data) {
    return data == 0 ? 1 : (data + kStoredBlockMax - 1) / kStoredBlockMax;
}

void put_image(PngOut& out, std::int32_t width, std::int32_t height, QzPngRowSource source,
               const void* context) {
    const std::uint64_t data = filtered_size(width, height);
    out.begin_chunk(std::uint32_t(2 + data + 5 * stored_blocks(data) + 4), "IDAT");
    out.put(kZlibHeader, 2);
    out.begin_data();
    StoredBlocks blocks(out, data);
    std::vector<std::uint8_t> row;
    const std::size_t row_bytes = std::size_t(width) * 3;
    for (std::int32_t y = 0; y < height; ++y) blocks.put_row(source, context, y, row_bytes, row);
    out.put_be32(out.end_data());
    out.end_chunk();
    out.begin_chunk(0, "IEND");
    out.end_chunk();
}

// Empty text when the image can be written, else the reason.
std::string check_size(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) {
        return "invalid screenshot size " + std::to_string(width) + "x" + std::to_string(height);
    }
    std::uint64_t data = filtered_size(width, height);
    if (2 + data + 5 * stored_blocks(data) + 4 > kChunkLengthMax) {
        return "screenshot too large " + std::to_string(width) + "x" + std::to_string(height);
    }
    return {};
}

void copy_row(const void* context, int y, std::uint8_t* out) {
    const auto& image = *static_cast<const std::pair<const std::uint8_t*, std::size_t>*>(context);
    std::memcpy(out, image.first + std::size_t(y) * image.second, image.second);
}

// Where the picture goes: a link to an existing file is followed, so that
// the rename replaces the file and the link stays.
std::string resolve_target(const std::string& path) {
#ifdef _WIN32
    return path;
#else
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string target = real;
    std::free(real);
    return target;
#endif
}

// A new file beside target; its name in `name`.
int open_temp_beside(const std::string& target, std::string& name) {
    static std::atomic<unsigned> serial{0};
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = dir + "." + base + "." + std::to_string(getpid()) + "." +
               std::to_string(serial.fetch_add(1)) + ".tmp";
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_BINARY | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Renames `from` to `to`, replacing `to` (which std::rename does not promise on
// every system); false with errno set on failure.
bool replace_file(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (ec) errno = ec.value() != 0 ? ec.value() : EIO;
    return !ec;
}

// The whole file into fd, synced and closed; errno tells a failure.
bool write_file(int fd, std::int32_t width, std::int32_t height, QzPngRowSource source,
                const void* context) {
    bool ok = false;
    int error = 0;
    try {
        PngOut out(fd);
        put_head(out, width, height);
        put_image(out, width, height, source, context);
        out.flush();
        ok = out.ok();
        error = out.error();
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    // A delayed allocation on a full disk fails here rather than in write().
#ifdef _WIN32
    if (ok && _commit(fd) != 0) {
#else
    if (ok && fsync(fd) != 0) {
#endif
        ok = false;
        error = errno;
    }
    // close() reports deferred write errors (e.g. on network file systems).
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    errno = error;
    return ok;
}

}  // namespace

bool qz_write_png_rows(const std::string& path, std::int32_t width, std::int32_t height,
                       QzPngRowSource source, const void* context, std::string& err) {
    std::string invalid = check_size(width, height);
    if (!invalid.empty()) {
        err = invalid;
        return false;
    }
    auto fail = [&](int error) {
        err = "cannot write screenshot " + path + ": " + std::strerror(error != 0 ? error : EIO);
        return false;
    };
    if (const int error = qz_create_parent_dirs(path)) return fail(error);
    const std::string target = resolve_target(path);
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        err = qz_png_target_problem(path);
        return false;
    }
    std::string temp;
    const int fd = open_temp_beside(target, temp);
    if (fd < 0) return fail(errno);
#ifndef _WIN32
    if (replacing) fchmod(fd, old.st_mode & 07777);
#endif
    if (!write_file(fd, width, height, source, context) || !replace_file(temp, target)) {
        const int error = errno;
        ::unlink(temp.c_str());
        return fail(error);
    }
    return true;
}

std::string qz_png_target_problem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    return "cannot write screenshot " + path + ": not a regular file";
}

bool qz_write_png_rgb(const std::string& path, std::int32_t width, std::int32_t height,
                      const std::vector<std::uint8_t>& rgb, std::string& err) {
    std::string invalid = check_size(width, height);
    if (invalid.empty() && rgb.size() / 3 < std::uint64_t(width) * std::uint64_t(height)) {
        invalid = "screenshot buffer too small";
    }
    if (!invalid.empty()) {
        err = invalid;
        return false;
    }
    const std::pair<const std::uint8_t*, std::size_t> image{rgb.data(), std::size_t(width) * 3};
    return qz_write_png_rows(path, width, height, copy_row, &image, err);
}
