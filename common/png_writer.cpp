// qz_write_png_rows / qz_write_png_rgb: an 8-bit RGB image as a PNG file
// without compression.
//
// The scanlines (filter type 0 each) go into one IDAT chunk as a zlib
// stream (RFC 1950) of stored deflate blocks (RFC 1951 section 3.2.4), at
// most 65535 bytes each, so any PNG reader accepts the file; it is only
// larger than a compressed one. The file is written with plain descriptor
// writes; every short write and the final close are checked, and on
// failure a file that this call created (never one that was there before)
// is removed, so no truncated picture is left behind under success.
// The file is produced in one pass through a 128 KiB buffer: rows are
// converted by the caller's row source straight into the stored blocks, and
// both checksums are updated as bytes are added, so the image is never held
// a second time. Limits: the IDAT chunk must stay below the PNG length limit
// of 2^31 - 1 bytes.
#include "common/png_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// The output file and whether this call brought it into existence.
struct OutFile {
    int fd = -1;
    bool created = false;
    struct stat st {};  // identity, to remove only what was created
};

void put_be32(std::uint8_t* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = std::uint8_t(v >> (24 - 8 * i));
}

bool write_all(int fd, const std::uint8_t* p, std::size_t left) {
    while (left > 0) {
        std::size_t step = left < (1u << 30) ? left : (1u << 30);
        auto n = ::write(fd, p, static_cast<unsigned>(step));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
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
        if (ok_ && used_ > 0) ok_ = write_all(fd_, buf_.data(), used_);
        used_ = 0;
    }

  private:
    static constexpr std::size_t kBufferBytes = 128 * 1024;
    int fd_;
    std::vector<std::uint8_t> buf_;
    std::size_t used_ = 0;
    bool ok_ = true;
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

// Creates the file exclusively first, so that a failed write later knows
// whether the file on disk is its own to remove.
OutFile open_output(const std::string& path) {
    OutFile out;
    const int flags = O_WRONLY | O_BINARY | O_CLOEXEC;
    out.fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (out.fd >= 0) {
        out.created = fstat(out.fd, &out.st) == 0 && S_ISREG(out.st.st_mode);
        return out;
    }
    if (errno == EEXIST) out.fd = ::open(path.c_str(), flags | O_TRUNC);
    return out;
}

// Removes the file only if the path still names the regular file created
// by open_output, not something put in its place meanwhile.
void remove_own_file(const std::string& path, const OutFile& out) {
    if (!out.created) return;
    struct stat now {};
    if (stat(path.c_str(), &now) != 0 || !S_ISREG(now.st_mode)) return;
    if (now.st_dev != out.st.st_dev || now.st_ino != out.st.st_ino) return;
    ::unlink(path.c_str());
}

}  // namespace

bool qz_write_png_rows(const std::string& path, std::int32_t width, std::int32_t height,
                       QzPngRowSource source, const void* context, std::string& err) {
    std::string invalid = check_size(width, height);
    if (!invalid.empty()) {
        err = invalid;
        return false;
    }
    qz_create_parent_dirs(path);
    OutFile file = open_output(path);
    if (file.fd < 0) {
        err = "cannot write screenshot " + path;
        return false;
    }
    PngOut out(file.fd);
    put_head(out, width, height);
    put_image(out, width, height, source, context);
    out.flush();
    bool ok = out.ok();
    // close() reports deferred write errors (e.g. on network file systems).
    if (::close(file.fd) != 0) ok = false;
    if (!ok) {
        remove_own_file(path, file);
        err = "cannot write screenshot " + path;
    }
    return ok;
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
