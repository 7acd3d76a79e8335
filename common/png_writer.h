// A self-contained PNG writer for 8-bit RGB images: stored deflate blocks,
// its own checksums, no compression library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// --- PNG file ---

// rgb: rows top to bottom, pixels red, green, blue; at least
// width * height * 3 bytes. Missing parent directories are created. The
// file is written beside the target and renamed over it when complete, so
// on failure (err set) the target is as it was; a target that is not a
// regular file is refused.
bool qz_write_png_rgb(const std::string& path, std::int32_t width, std::int32_t height,
                      const std::vector<std::uint8_t>& rgb, std::string& err);

// Writes row y of the image (width * 3 bytes: red, green, blue per pixel)
// at out.
using QzPngRowSource = void (*)(const void* context, int y, std::uint8_t* out);
// The same file with the rows produced on demand, top to bottom, each
// straight into the output; the image itself is never copied whole.
bool qz_write_png_rows(const std::string& path, std::int32_t width, std::int32_t height,
                       QzPngRowSource, const void* context, std::string& err);

// Why path cannot take a picture, found before any work is done: it names
// something that is not a regular file. Empty when nothing is wrong yet.
std::string qz_png_target_problem(const std::string& path);

// --- Checksums ---

// CRC-32 of PNG and zlib (reflected 0xEDB88320); pass the previous result
// to continue over more bytes, 0 to start.
std::uint32_t qz_crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);
// Adler-32 of zlib (RFC 1950); pass the previous result to continue, 1 to start.
std::uint32_t qz_adler32(const std::uint8_t* data, std::size_t size, std::uint32_t adler = 1);
