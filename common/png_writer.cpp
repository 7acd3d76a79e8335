// qz_write_png_rgb: an 8-bit RGB image as a PNG file without compression.
//
// The scanlines (filter type 0 each) go into one IDAT chunk as a zlib
// stream (RFC 1950) of stored deflate blocks (RFC 1951 section 3.2.4), at
// most 65535 bytes each, so any PNG reader accepts the file; it is only
// larger than a compressed one. The file is written with plain descriptor
// writes; every short write and the final close are checked, and on
// failure a file that this call created (never one that was there before)
// is removed, so no truncated picture is left behind under success.
// Limits: the whole filtered image and zlib stream are built in memory; the
// IDAT chunk must stay below the PNG length limit of 2^31 - 1 bytes.
#include "common/png_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/csv_logger.h"

#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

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

void put_be32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

// Length placeholder and type; end_chunk fills the length and adds the CRC.
std::size_t begin_chunk(Bytes& out, const char type[4]) {
    std::size_t start = out.size();
    put_be32(out, 0);
    out.insert(out.end(), type, type + 4);
    return start;
}

void end_chunk(Bytes& out, std::size_t start) {
    std::uint32_t length = std::uint32_t(out.size() - start - 8);
    for (int i = 0; i < 4; ++i) out[start + i] = std::uint8_t(length >> (24 - 8 * i));
    put_be32(out, qz_crc32(out.data() + start + 4, out.size() - start - 4));
}

// Filtered image data: each row a filter byte 0, then its pixels unchanged.
Bytes filtered_rows(std::int32_t width, std::int32_t height, const Bytes& rgb) {
    std::size_t row = std::size_t(width) * 3;
    Bytes data;
    data.reserve(std::size_t(height) * (row + 1));
    for (std::size_t y = 0; y < std::size_t(height); ++y) {
        data.push_back(0);
        data.insert(data.end(), rgb.begin() + y * row, rgb.begin() + (y + 1) * row);
    }
    return data;
}

void append_zlib_stored(Bytes& out, const Bytes& data) {
    out.insert(out.end(), kZlibHeader, kZlibHeader + 2);
    for (std::size_t off = 0; off < data.size(); off += kStoredBlockMax) {
        std::size_t len = data.size() - off < kStoredBlockMax ? data.size() - off : kStoredBlockMax;
        std::uint16_t n = std::uint16_t(len);
        std::uint16_t nlen = std::uint16_t(~n);
        out.push_back(off + len == data.size() ? 1 : 0);  // BFINAL, BTYPE 00
        out.insert(out.end(), {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(nlen),
                               std::uint8_t(nlen >> 8)});
        out.insert(out.end(), data.begin() + off, data.begin() + off + len);
    }
    put_be32(out, qz_adler32(data.data(), data.size()));
}

Bytes head_bytes(std::int32_t width, std::int32_t height) {
    Bytes out(kSignature, kSignature + 8);
    std::size_t ihdr = begin_chunk(out, "IHDR");
    put_be32(out, std::uint32_t(width));
    put_be32(out, std::uint32_t(height));
    // bit depth 8, colour type 2 (RGB), compression 0, filter 0, no interlace
    out.insert(out.end(), {8, 2, 0, 0, 0});
    end_chunk(out, ihdr);
    return out;
}

Bytes idat_and_iend(std::int32_t width, std::int32_t height, const Bytes& rgb) {
    Bytes data = filtered_rows(width, height, rgb);
    Bytes out;
    out.reserve(data.size() + data.size() / kStoredBlockMax * 5 + 40);
    std::size_t idat = begin_chunk(out, "IDAT");
    append_zlib_stored(out, data);
    end_chunk(out, idat);
    end_chunk(out, begin_chunk(out, "IEND"));
    return out;
}

// Empty text when the image can be written, else the reason.
std::string check_image(std::int32_t width, std::int32_t height, std::size_t rgb_size) {
    if (width <= 0 || height <= 0) {
        return "invalid screenshot size " + std::to_string(width) + "x" + std::to_string(height);
    }
    std::uint64_t data = std::uint64_t(height) * (1 + 3 * std::uint64_t(width));
    std::uint64_t blocks = (data + kStoredBlockMax - 1) / kStoredBlockMax;
    if (2 + data + 5 * blocks + 4 > kChunkLengthMax) {
        return "screenshot too large " + std::to_string(width) + "x" + std::to_string(height);
    }
    std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    if (rgb_size / 3 < pixels) return "screenshot buffer too small";
    return {};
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

bool write_all(int fd, const Bytes& bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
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

bool qz_write_png_rgb(const std::string& path, std::int32_t width, std::int32_t height,
                      const std::vector<std::uint8_t>& rgb, std::string& err) {
    std::string invalid = check_image(width, height, rgb.size());
    if (!invalid.empty()) {
        err = invalid;
        return false;
    }
    qz_create_parent_dirs(path);
    OutFile out = open_output(path);
    if (out.fd < 0) {
        err = "cannot write screenshot " + path;
        return false;
    }
    bool ok = write_all(out.fd, head_bytes(width, height)) &&
              write_all(out.fd, idat_and_iend(width, height, rgb));
    // close() reports deferred write errors (e.g. on network file systems).
    if (::close(out.fd) != 0) ok = false;
    if (!ok) {
        remove_own_file(path, out);
        err = "cannot write screenshot " + path;
    }
    return ok;
}
