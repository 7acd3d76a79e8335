// The application icon, drawn at build time from one description: a dark
// tile with three grid lines and a rate trace. It writes the scalable SVG
// and the PNG sizes of the hicolor theme from the same shapes, so the two
// never drift apart. PNGs go through the program's own writer (8-bit RGB,
// so the tile is opaque and square). Each pixel is the average of 8x8
// samples; the trace has round caps and joins, as the SVG's stroke says.
//
// usage: draw_icon OUTDIR SIZE...   writes OUTDIR/hopmeter.svg and
//                                   OUTDIR/SIZExSIZE/hopmeter.png
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/png_writer.h"

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};
struct Point {
    double x, y;
};

// The shapes, on a 256 x 256 canvas.
constexpr double kCanvas = 256;
constexpr Rgb kTile = {0x1e, 0x24, 0x30};
constexpr Rgb kGrid = {0x3a, 0x44, 0x58};
constexpr Rgb kTrace = {0x4f, 0xc3, 0xf7};
constexpr double kGridLeft = 32, kGridRight = 224, kGridWidth = 6;
constexpr double kGridRows[] = {80, 128, 176};
constexpr double kTraceWidth = 18;
constexpr Point kTracePoints[] = {{36, 180}, {76, 146},  {108, 164},
                                  {140, 92}, {172, 124}, {220, 68}};
constexpr int kSamples = 8;  // per axis and pixel

std::string hex(Rgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

std::string svg_text() {
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kCanvas << "\" height=\""
        << kCanvas << "\" viewBox=\"0 0 " << kCanvas << " " << kCanvas << "\">\n";
    svg << "  <rect width=\"" << kCanvas << "\" height=\"" << kCanvas << "\" fill=\"" << hex(kTile)
        << "\"/>\n";
    svg << "  <path d=\"";
    for (double y : kGridRows) svg << "M" << kGridLeft << " " << y << "H" << kGridRight;
    svg << "\" stroke=\"" << hex(kGrid) << "\" stroke-width=\"" << kGridWidth << "\"/>\n";
    svg << "  <polyline points=\"";
    for (const Point& p : kTracePoints) {
        svg << (&p == kTracePoints ? "" : " ") << p.x << "," << p.y;
    }
    svg << "\" fill=\"none\" stroke=\"" << hex(kTrace) << "\" stroke-width=\"" << kTraceWidth
        << "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n</svg>\n";
    return svg.str();
}

double distance_to_segment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The colour of the topmost shape under one canvas point.
Rgb colour_at(Point p) {
    for (std::size_t i = 1; i < std::size(kTracePoints); ++i) {
        if (distance_to_segment(p, kTracePoints[i - 1], kTracePoints[i]) <= kTraceWidth / 2) {
            return kTrace;
        }
    }
    // The grid lines have butt ends, the SVG stroke's default.
    if (p.x >= kGridLeft && p.x <= kGridRight) {
        for (double y : kGridRows) {
            if (std::fabs(p.y - y) <= kGridWidth / 2) return kGrid;
        }
    }
    return kTile;
}

std::vector<std::uint8_t> raster(int size) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t(size) * size * 3);
    const double scale = kCanvas / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int sum[3] = {0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Point p = {(x + (sx + 0.5) / kSamples) * scale,
                                     (y + (sy + 0.5) / kSamples) * scale};
                    const Rgb c = colour_at(p);
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                }
            }
            for (int s : sum)
                rgb.push_back(std::uint8_t((s + kSamples * kSamples / 2) / (kSamples * kSamples)));
        }
    }
    return rgb;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: draw_icon OUTDIR SIZE...\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    std::ofstream svg(dir + "/hopmeter.svg", std::ios::binary);
    svg << svg_text();
    if (!svg.flush()) {
        std::fprintf(stderr, "draw_icon: cannot write %s/hopmeter.svg\n", dir.c_str());
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "draw_icon: bad size %s\n", argv[i]);
            return 2;
        }
        const std::string name = std::to_string(size);
        const std::string path = dir + "/" + name + "x" + name + "/hopmeter.png";
        std::string err;
        if (!qz_write_png_rgb(path, size, size, raster(size), err)) {
            std::fprintf(stderr, "draw_icon: %s\n", err.c_str());
            return 1;
        }
    }
    return 0;
}
