// qz_write_png_rgb: the exact bytes of the smallest file, the stored-block
// layout around the 65535-byte block limit, round trips through libpng and
// zlib (independent decoders that check every CRC and the Adler-32), the
// directory rule, and write failures under a file-size limit. A Windows
// build has neither library, links nor file-size limits: there the files
// are read back by the test's own reader of stored blocks (stored_png.h),
// which the other builds run beside libpng.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#endif

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/png_writer.h"
#include "stored_png.h"
#include "temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

using testsupport::TempDir;

Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

Bytes random_rgb(int width, int height, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes rgb(std::size_t(width) * height * 3);
    for (auto& b : rgb) b = std::uint8_t(gen());
    return rgb;
}

void append_be32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(v >> s));
}

std::uint32_t be32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
           std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// --- Decoding ---

constexpr int kColourRgb = 2, kNoInterlace = 0;

struct Decoded {
    bool ok = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    int color_type = 0;
    int interlace = 0;
    Bytes pixels;
    std::string problems;  // the reader's errors and warnings
};

// The test's own reader of stored blocks, on every system.
Decoded decode_stored(const std::string& path) {
    const testsupport::StoredPng png = testsupport::read_stored_png(read_bytes(path));
    return {png.ok,         png.width,     png.height, png.bit_depth,
            png.color_type, png.interlace, png.pixels, png.problems};
}

#ifdef _WIN32
Decoded decode_png(const std::string& path) {
    return decode_stored(path);
}
#else
// libpng (setjmp error handling; no C++ objects are created between
// setjmp and a possible longjmp).

void on_png_error(png_structp png, png_const_charp msg) {
    static_cast<Decoded*>(png_get_error_ptr(png))->problems += std::string("error: ") + msg;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp png, png_const_charp msg) {
    static_cast<Decoded*>(png_get_error_ptr(png))->problems += std::string("warning: ") + msg;
}

void decode_stream(std::FILE* f, Decoded* d) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, d, on_png_error, on_png_warning);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    png_get_IHDR(png, info, &width, &height, &d->bit_depth, &d->color_type, &d->interlace, nullptr,
                 nullptr);
    d->width = width;
    d->height = height;
    std::size_t row = png_get_rowbytes(png, info);
    d->pixels.resize(row * d->height);
    for (png_uint_32 y = 0; y < d->height; ++y) png_read_row(png, &d->pixels[y * row], nullptr);
    png_read_end(png, nullptr);
    d->ok = true;
    png_destroy_read_struct(&png, &info, nullptr);
}

Decoded decode_png(const std::string& path) {
    Decoded d;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return d;
    decode_stream(f, &d);
    std::fclose(f);
    // The own reader must agree with libpng, so that it stands in on
    // Windows for good reason.
    const Decoded own = decode_stored(path);
    EXPECT_EQ(own.ok, d.ok) << own.problems;
    EXPECT_TRUE(own.pixels == d.pixels);
    return d;
}
#endif

// --- File structure ---

struct Chunk {
    std::string type;
    Bytes data;
};

// Walks the chunks after the signature; checks each CRC with the reader's
// own CRC-32.
std::vector<Chunk> split_chunks(const Bytes& file) {
    std::vector<Chunk> chunks;
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
        std::uint32_t len = be32(file, at);
        if (at + 12 + len > file.size()) break;
        Chunk c;
        c.type.assign(file.begin() + at + 4, file.begin() + at + 8);
        c.data.assign(file.begin() + at + 8, file.begin() + at + 8 + len);
        std::uint32_t crc = testsupport::png_crc(&file[at + 4], 4 + std::size_t(len));
        EXPECT_EQ(be32(file, at + 8 + len), crc) << c.type << " CRC";
        chunks.push_back(std::move(c));
        at += 12 + len;
    }
    EXPECT_EQ(at, file.size()) << "bytes after the last whole chunk";
    return chunks;
}

// Lengths of the stored deflate blocks of a zlib stream, checking each
// block header (RFC 1951 section 3.2.4) and that only the last is final.
std::vector<std::size_t> stored_block_lengths(const Bytes& z) {
    std::vector<std::size_t> lengths;
    EXPECT_GE(z.size(), 2u);
    if (z.size() < 2) return lengths;
    EXPECT_EQ(z[0], 0x78);
    EXPECT_EQ(z[1], 0x01);
    std::size_t at = 2;
    bool final = false;
    while (!final && at + 5 <= z.size()) {
        final = (z[at] & 1) != 0;
        EXPECT_EQ(z[at] & ~1, 0) << "block type must be stored, padding zero";
        unsigned len = z[at + 1] | z[at + 2] << 8;
        unsigned nlen = z[at + 3] | z[at + 4] << 8;
        EXPECT_EQ(len ^ 0xFFFFu, nlen);
        lengths.push_back(len);
        at += 5 + len;
    }
    EXPECT_TRUE(final);
    EXPECT_EQ(at + 4, z.size()) << "Adler-32 must follow the final block";
    return lengths;
}

// --- The smallest file, byte for byte ---

TEST(PngWriter, OneRedPixelIsTheSeventyTwoByteFile) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string path = dir.file("red.png");
    std::string err;
    ASSERT_TRUE(qz_write_png_rgb(path, 1, 1, {0xFF, 0x00, 0x00}, err)) << err;

    // The zlib stream: header, one final stored block of 4 bytes (filter 0
    // and the pixel), Adler-32 = s2 769 << 16 | s1 256.
    const Bytes stream = {0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF, 0x00,
                          0xFF, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00};
    Bytes idat = {'I', 'D', 'A', 'T'};
    idat.insert(idat.end(), stream.begin(), stream.end());
    Bytes expected = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                      // IHDR 1 x 1, depth 8, RGB; the CRC every 1 x 1 RGB file carries
                      0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0, 0x90,
                      0x77, 0x53, 0xDE, 0, 0, 0, 15};
    expected.insert(expected.end(), idat.begin(), idat.end());
    append_be32(expected, 0x8D1DE582u);  // CRC-32 of "IDAT" and the stream
    const Bytes iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    expected.insert(expected.end(), iend.begin(), iend.end());
    ASSERT_EQ(expected.size(), 72u);

    EXPECT_EQ(read_bytes(path), expected);
    Decoded d = decode_png(path);
    ASSERT_TRUE(d.ok) << d.problems;
    EXPECT_EQ(d.problems, "");
    EXPECT_EQ(d.pixels, (Bytes{0xFF, 0x00, 0x00}));
}

// --- Checksums against published check values and zlib ---

TEST(PngChecksums, MatchKnownValuesAndZlib) {
    auto bytes = [](const char* s) { return Bytes(s, s + std::strlen(s)); };
    struct Case {
        Bytes data;
        std::uint32_t crc;
        std::uint32_t adler;
    };
    const Case cases[] = {
        {{}, 0x00000000u, 0x00000001u},
        {bytes("123456789"), 0xCBF43926u, 0x091E01DEu},
        {bytes("Wikipedia"), 0xADAAC02Eu, 0x11E60398u},
        {bytes("IEND"), 0xAE426082u, 0x02D70121u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qz_crc32(c.data.data(), c.data.size()), c.crc);
        EXPECT_EQ(qz_adler32(c.data.data(), c.data.size()), c.adler);
    }
#ifndef _WIN32
    // Long runs of 0xFF push both Adler sums to the modulo most often; a
    // split computation must agree with one pass.
    for (Bytes big : {Bytes(1 << 20, 0xFF), random_rgb(700, 500, 7)}) {
        std::size_t half = big.size() / 2 + 1;
        std::uint32_t crc = qz_crc32(big.data(), big.size());
        std::uint32_t adler = qz_adler32(big.data(), big.size());
        EXPECT_EQ(crc, std::uint32_t(::crc32(0, big.data(), big.size())));
        EXPECT_EQ(adler, std::uint32_t(::adler32(1, big.data(), big.size())));
        EXPECT_EQ(qz_crc32(big.data() + half, big.size() - half, qz_crc32(big.data(), half)), crc);
        EXPECT_EQ(qz_adler32(big.data() + half, big.size() - half, qz_adler32(big.data(), half)),
                  adler);
    }
#endif
}

#ifndef _WIN32

// The wide steps (16 and 64 bytes, and the runs of the Adler sums) hand
// their remainders to narrower loops: every length up to a few steps, at
// every alignment, must give zlib's values, also when continued.
TEST(PngChecksums, AgreeWithZlibAtEveryLengthAndAlignment) {
    const Bytes data = random_rgb(100, 20, 11);  // 6000 bytes
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t length = 0; length <= 300 && offset + length <= data.size(); ++length) {
            SCOPED_TRACE("offset " + std::to_string(offset) + " length " + std::to_string(length));
            const std::uint8_t* p = data.data() + offset;
            ASSERT_EQ(qz_crc32(p, length), std::uint32_t(::crc32(0, p, unsigned(length))));
            ASSERT_EQ(qz_adler32(p, length), std::uint32_t(::adler32(1, p, unsigned(length))));
        }
    }
    // Whole runs of the Adler sums and one byte either side of them.
    for (std::size_t length : {5551u, 5552u, 5553u, 5999u}) {
        SCOPED_TRACE("length " + std::to_string(length));
        const std::uint32_t crc = qz_crc32(data.data(), 77);
        EXPECT_EQ(qz_crc32(data.data() + 77, length - 77, crc),
                  std::uint32_t(::crc32(0, data.data(), unsigned(length))));
        EXPECT_EQ(qz_adler32(data.data(), length),
                  std::uint32_t(::adler32(1, data.data(), unsigned(length))));
    }
}

#endif

// --- Sizes around the stored-block limit ---

TEST(PngWriter, ImagesOfSeveralSizesDecodeToTheSamePixels) {
    struct Case {
        int width;
        int height;
        std::vector<std::size_t> blocks;  // expected stored block lengths
    };
    const Case cases[] = {
        {2, 3, {21}},
        {7, 5, {110}},
        {428, 51, {65535}},      // filtered data exactly 65535 bytes: one final block
        {85, 256, {65535, 1}},   // 65536 bytes: a full block and a final 1-byte block
        {1, 16385, {65535, 5}},  // many one-pixel rows
        {300, 300, {65535, 65535, 65535, 65535, 8160}},
    };
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::string path = dir.file("img.png");
        Bytes rgb = random_rgb(c.width, c.height, unsigned(c.width * 1000 + c.height));
        std::string err;
        ASSERT_TRUE(qz_write_png_rgb(path, c.width, c.height, rgb, err)) << err;

        Bytes file = read_bytes(path);
        std::size_t filtered = std::size_t(c.height) * (1 + 3 * c.width);
        EXPECT_EQ(file.size(), filtered + 5 * c.blocks.size() + 63);
        std::vector<Chunk> chunks = split_chunks(file);
        ASSERT_EQ(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].type, "IHDR");
        EXPECT_EQ(chunks[1].type, "IDAT");
        EXPECT_EQ(chunks[2].type, "IEND");
        EXPECT_EQ(stored_block_lengths(chunks[1].data), c.blocks);

#ifndef _WIN32
        // zlib checks the Adler-32 while inflating.
        Bytes inflated(filtered);
        uLongf size = filtered;
        ASSERT_EQ(
            ::uncompress(inflated.data(), &size, chunks[1].data.data(), chunks[1].data.size()),
            Z_OK);
        EXPECT_EQ(size, filtered);
#endif

        Decoded d = decode_png(path);
        ASSERT_TRUE(d.ok) << d.problems;
        EXPECT_EQ(d.problems, "");
        EXPECT_EQ(d.width, std::uint32_t(c.width));
        EXPECT_EQ(d.height, std::uint32_t(c.height));
        EXPECT_EQ(d.bit_depth, 8);
        EXPECT_EQ(d.color_type, kColourRgb);
        EXPECT_EQ(d.interlace, kNoInterlace);
        EXPECT_TRUE(d.pixels == rgb);
    }
}

TEST(PngWriter, ReplacesALongerExistingFileWhole) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string path = dir.file("old.png");
    write_text(path, std::string(100000, 'x'));
    Bytes rgb = random_rgb(4, 4, 1);
    std::string err;
    ASSERT_TRUE(qz_write_png_rgb(path, 4, 4, rgb, err)) << err;
    EXPECT_EQ(read_bytes(path).size(), 4u * 13 + 5 + 63);
    Decoded d = decode_png(path);
    ASSERT_TRUE(d.ok) << d.problems;
    EXPECT_TRUE(d.pixels == rgb);
}

#ifndef _WIN32
// The picture is written beside the target and renamed over it: a link to
// the picture must stay a link, and the picture keep its permissions.
TEST(PngWriter, ReplacingKeepsTheLinkAndThePermissions) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string real = dir.file("real.png");
    const std::string link = dir.file("link.png");
    write_text(real, "old");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    fs::create_symlink(real, link);
    std::string err;
    ASSERT_TRUE(qz_write_png_rgb(link, 1, 1, {1, 2, 3}, err)) << err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(decode_png(real).ok);
    struct stat st {};
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}
#endif

// --- Paths and bad input ---

TEST(PngWriter, CreatesMissingDirectoriesAndReportsImpossibleOnes) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string err;
    std::string nested = dir.file("shots/today/win.png");
    ASSERT_TRUE(qz_write_png_rgb(nested, 1, 1, {1, 2, 3}, err)) << err;
    EXPECT_TRUE(decode_png(nested).ok);

    // A regular file where a directory is needed: nothing can be created.
    write_text(dir.file("plain"), "not a directory");
    std::string blocked = dir.file("plain/sub/win.png");
    err.clear();
    EXPECT_FALSE(qz_write_png_rgb(blocked, 1, 1, {1, 2, 3}, err));
    // The system's words for the reason differ (Windows has no ENOTDIR).
    const std::string said = "cannot write screenshot " + blocked + ": ";
    EXPECT_EQ(err.substr(0, said.size()), said);
#ifndef _WIN32
    EXPECT_EQ(err, said + "Not a directory");
#endif
}

TEST(PngWriter, RefusesImpossibleImagesWithoutCreatingAFile) {
    struct Case {
        int width;
        int height;
        std::size_t bytes;
        const char* err;
    };
    const Case cases[] = {
        {0, 1, 0, "invalid screenshot size 0x1"},
        {1, -1, 3, "invalid screenshot size 1x-1"},
        {2, 2, 11, "screenshot buffer too small"},
        // Valid dimensions whose single IDAT chunk would pass 2^31 - 1 bytes.
        {65536, 32768, 0, "screenshot too large 65536x32768"},
    };
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    for (const Case& c : cases) {
        std::string path = dir.file("bad.png");
        std::string err;
        EXPECT_FALSE(qz_write_png_rgb(path, c.width, c.height, Bytes(c.bytes, 0), err));
        EXPECT_EQ(err, c.err);
        EXPECT_FALSE(fs::exists(path));
    }
}

#ifndef _WIN32
// --- Write failures ---

struct ChildResult {
    bool returned_true = false;
    std::string err;
};

// Runs the writer in a child whose file-size limit is limit bytes, with
// SIGXFSZ ignored so that the write fails with EFBIG instead of killing it.
ChildResult write_under_size_limit(const std::string& path, const Bytes& rgb, int width, int height,
                                   rlim_t limit) {
    int fds[2];
    ChildResult result;
    if (pipe(fds) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(3);
        std::string err;
        bool ok = qz_write_png_rgb(path, width, height, rgb, err);
        if (write(fds[1], err.data(), err.size()) < 0) _exit(4);
        _exit(ok ? 1 : 0);
    }
    close(fds[1]);
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        result.err.append(buf, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_LE(WEXITSTATUS(status), 1) << "child could not set up its limit or pipe";
    result.returned_true = WIFEXITED(status) && WEXITSTATUS(status) == 1;
    return result;
}

TEST(PngWriter, FailedWritesAreReportedAndLeaveThePreviousFile) {
    const int w = 100, h = 100;
    const rlim_t whole = rlim_t(h) * (1 + 3 * w) + 5 + 63;
    struct Case {
        rlim_t limit;
        bool file_existed;
    };
    const Case cases[] = {
        {33, false},         // signature and IHDR fit, the IDAT write fails at once
        {4096, false},       // the IDAT chunk is cut short
        {whole - 1, false},  // only the last byte of IEND is missing
        {4096, true},        // the previous picture stays as it was
    };
    Bytes rgb = random_rgb(w, h, 3);
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + (c.file_existed ? " existing" : ""));
        std::string path = dir.file("shot.png");
        std::error_code ec;
        fs::remove(path, ec);
        if (c.file_existed) write_text(path, "previous");
        ChildResult r = write_under_size_limit(path, rgb, w, h, c.limit);
        EXPECT_FALSE(r.returned_true);
        EXPECT_EQ(r.err, "cannot write screenshot " + path + ": File too large");
        EXPECT_EQ(fs::exists(path), c.file_existed);
        if (c.file_existed) {
            EXPECT_EQ(read_bytes(path), Bytes({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
        }
        // Nothing but the target: the temporary file went with the failure.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                  c.file_existed ? 1 : 0);
    }
    // The same limit with room for the whole file succeeds, so the
    // failures above come from the limit.
    std::string path = dir.file("fits.png");
    ChildResult r = write_under_size_limit(path, rgb, w, h, whole);
    EXPECT_TRUE(r.returned_true) << r.err;
    EXPECT_EQ(read_bytes(path).size(), std::size_t(whole));
}
#endif

}  // namespace
