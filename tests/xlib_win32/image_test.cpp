// Client-side images: layouts, pixel access, reading a drawable's buffer
// back and putting images into it with and without a clip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "support.h"
#include "xlib/xlib.h"

namespace {

TEST(XlibImageRecordTest, LayoutFollowsTheDepth) {
    struct Case {
        unsigned int depth;
        unsigned int width;
        int bytes_per_line_in;
        int bits_per_pixel;
        int bytes_per_line;
    };
    const Case cases[] = {
        {1, 9, 0, 1, 2},    {0, 16, 0, 1, 2},    {24, 9, 0, 32, 36},
        {32, 3, 0, 32, 12}, {24, 3, 20, 32, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        XImage* img = XCreateImage(nullptr, nullptr, c.depth, ZPixmap, 0, nullptr, c.width, 2, 0,
                                   c.bytes_per_line_in);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->bits_per_pixel, c.bits_per_pixel);
        EXPECT_EQ(img->bytes_per_line, c.bytes_per_line);
        EXPECT_EQ(img->bitmap_pad, 32);
        EXPECT_EQ(img->byte_order, LSBFirst);
        EXPECT_EQ(img->red_mask, 0xFF0000u);
        EXPECT_EQ(img->f.get_pixel, nullptr);
        EXPECT_EQ(XDestroyImage(img), 1) << "null data releases only the record";
    }
    EXPECT_EQ(XDestroyImage(nullptr), 0);
}

TEST(XlibImageRecordTest, PixelAccessOnBothLayouts) {
    char* bits = static_cast<char*>(calloc(2 * 2, 1));
    XImage* mono = XCreateImage(nullptr, nullptr, 1, XYBitmap, 0, bits, 9, 2, 0, 0);
    EXPECT_EQ(XPutPixel(mono, 8, 1, 5), 1);
    EXPECT_EQ(XPutPixel(mono, 1, 0, 1), 1);
    EXPECT_EQ(static_cast<unsigned char>(bits[3]), 0x01) << "bit x mod 8 of byte x / 8";
    EXPECT_EQ(static_cast<unsigned char>(bits[0]), 0x02);
    EXPECT_EQ(XGetPixel(mono, 8, 1), 1u);
    EXPECT_EQ(XPutPixel(mono, 1, 0, 0), 1);
    EXPECT_EQ(XGetPixel(mono, 1, 0), 0u);
    EXPECT_EQ(XPutPixel(mono, 9, 0, 1), 0) << "outside";
    EXPECT_EQ(XGetPixel(mono, -1, 0), 0u);
    XDestroyImage(mono);

    char* words = static_cast<char*>(calloc(4, 4));
    XImage* img = XCreateImage(nullptr, nullptr, 24, ZPixmap, 0, words, 2, 2, 32, 0);
    EXPECT_EQ(XPutPixel(img, 1, 1, 0xFF123456), 1);
    uint32_t raw;
    memcpy(&raw, words + 12, 4);
    EXPECT_EQ(raw, 0xFF123456u) << "stored whole";
    EXPECT_EQ(XGetPixel(img, 1, 1), 0x123456u) << "read with the top byte cleared";
    EXPECT_EQ(XGetPixel(img, 2, 0), 0u);
    XDestroyImage(img);
}

class XlibImageDrawableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        d_ = XOpenDisplay(nullptr);
        ASSERT_NE(d_, nullptr);
    }
    void TearDown() override { XCloseDisplay(d_); }

    // A size x size pixmap whose pixel (x, y) is x << 8 | y.
    Pixmap numbered(int size) {
        Pixmap p = XCreatePixmap(d_, 1, size, size, 24);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                XSetForeground(d_, gc(), static_cast<uint32_t>(x << 8 | y));
                XDrawPoint(d_, p, gc(), x, y);
            }
        }
        return p;
    }
    GC gc() { return QZXDefaultGC(d_, 0); }
    XImage* solid(int w, int h, uint32_t pixel) {
        char* data = static_cast<char*>(malloc(static_cast<size_t>(w) * h * 4));
        XImage* img = XCreateImage(d_, nullptr, 24, ZPixmap, 0, data, w, h, 32, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) XPutPixel(img, x, y, pixel);
        }
        return img;
    }
    Display* d_ = nullptr;
};

TEST_F(XlibImageDrawableTest, GetImageAtANegativeOriginFillsOutsideWithZero) {
    Window w = XCreateSimpleWindow(d_, 1, 0, 0, 20, 20, 0, 0, 0x777777);
    XSetForeground(d_, gc(), 0x00FF00);
    XDrawPoint(d_, w, gc(), 4, 4);
    XImage* img = XGetImage(d_, w, -5, -5, 10, 10, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->bits_per_pixel, 32);
    EXPECT_EQ(img->bytes_per_line, 40);
    EXPECT_EQ(img->format, ZPixmap);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            uint32_t want = (x < 5 || y < 5) ? 0 : (x == 9 && y == 9 ? 0x00FF00 : 0x777777);
            ASSERT_EQ(XGetPixel(img, x, y), want) << x << "," << y;
        }
    }
    XDestroyImage(img);
    EXPECT_EQ(XGetImage(d_, 4711, 0, 0, 1, 1, AllPlanes, ZPixmap), nullptr);
}

// Boxes one to five pixels wide, inside the buffer and across its edges,
// read back (alone and into a larger image) and put from an image whose
// rows are longer than the box (with the top byte set, which a put clears).
TEST_F(XlibImageDrawableTest, NarrowAndWideBoxesGoBothWays) {
    struct Box {
        int x, y, w, h;
    };
    const Box boxes[] = {{3, 0, 1, 10}, {9, 2, 1, 5},  {4, 4, 2, 3}, {2, 1, 4, 8},
                         {1, 3, 5, 2},  {-1, 2, 2, 3}, {8, 7, 3, 6}, {5, -2, 1, 4}};
    constexpr int kSrcW = 7, kSrcH = 12;
    for (const Box& b : boxes) {
        SCOPED_TRACE(testing::Message() << b.x << "," << b.y << " " << b.w << "x" << b.h);
        Pixmap p = numbered(10);
        XImage* got = XGetImage(d_, p, b.x, b.y, b.w, b.h, AllPlanes, ZPixmap);
        ASSERT_NE(got, nullptr);
        for (int y = 0; y < b.h; ++y) {
            for (int x = 0; x < b.w; ++x) {
                const int px = b.x + x, py = b.y + y;
                const bool on = px >= 0 && px < 10 && py >= 0 && py < 10;
                ASSERT_EQ(XGetPixel(got, x, y), on ? static_cast<uint32_t>(px << 8 | py) : 0u)
                    << x << "," << y;
            }
        }
        XDestroyImage(got);
        // The same into a larger image at (1, 1): the rest of it stays.
        std::vector<uint32_t> into(kSrcW * kSrcH, 0xEEEEEEu);
        XImage* sub =
            XCreateImage(d_, nullptr, 24, ZPixmap, 0, reinterpret_cast<char*>(into.data()), kSrcW,
                         kSrcH, 32, kSrcW * 4);
        ASSERT_EQ(XGetSubImage(d_, p, b.x, b.y, b.w, b.h, AllPlanes, ZPixmap, sub, 1, 1), sub);
        for (int y = 0; y < kSrcH; ++y) {
            for (int x = 0; x < kSrcW; ++x) {
                const int px = b.x + x - 1, py = b.y + y - 1;
                const bool in = x >= 1 && x <= b.w && y >= 1 && y <= b.h;
                const bool on = px >= 0 && px < 10 && py >= 0 && py < 10;
                const uint32_t want = !in  ? 0xEEEEEEu
                                      : on ? static_cast<uint32_t>(px << 8 | py)
                                           : 0u;
                ASSERT_EQ(into[y * kSrcW + x], want) << "into " << x << "," << y;
            }
        }
        EXPECT_EQ(
            XGetSubImage(d_, p, b.x, b.y, b.w, b.h, AllPlanes, ZPixmap, sub, kSrcW - b.w + 1, 0),
            nullptr)
            << "not held whole";
        sub->data = nullptr;
        XDestroyImage(sub);
        std::vector<uint32_t> data(kSrcW * kSrcH);
        for (int i = 0; i < kSrcW * kSrcH; ++i) data[i] = 0xFF000000u | (0xA00000u + i);
        XImage* src =
            XCreateImage(d_, nullptr, 24, ZPixmap, 0, reinterpret_cast<char*>(data.data()), kSrcW,
                         kSrcH, 32, kSrcW * 4);
        ASSERT_EQ(XPutImage(d_, p, nullptr, src, 1, 2, b.x, b.y, b.w, b.h), 1);
        src->data = nullptr;
        XDestroyImage(src);
        // The words as the buffer holds them, top byte included.
        XImage* after = XGetImage(d_, p, 0, 0, 10, 10, AllPlanes, ZPixmap);
        ASSERT_NE(after, nullptr);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                const int ix = x - b.x + 1, iy = y - b.y + 2;
                const bool in = x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
                const uint32_t want =
                    in ? 0xA00000u + iy * kSrcW + ix : static_cast<uint32_t>(x << 8 | y);
                uint32_t word;
                std::memcpy(&word, after->data + y * after->bytes_per_line + 4 * x, 4);
                ASSERT_EQ(word, want) << x << "," << y;
            }
        }
        XDestroyImage(after);
        XFreePixmap(d_, p);
    }
}

TEST_F(XlibImageDrawableTest, PutImageWritesOnlyWhatFits) {
    Pixmap p = numbered(10);
    XImage* img = solid(4, 4, 0xABCDEF);
    ASSERT_EQ(XPutImage(d_, p, gc(), img, 0, 0, 8, 8, 4, 4), 1);
    int changed = 0;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            uint32_t got = xt::pixel_at(d_, p, x, y);
            if (got != static_cast<uint32_t>(x << 8 | y)) {
                ++changed;
                EXPECT_EQ(got, 0xABCDEFu);
                EXPECT_GE(x, 8);
                EXPECT_GE(y, 8);
            }
        }
    }
    EXPECT_EQ(changed, 4);
    // Source parts outside the image become pixel 0; negative targets are skipped.
    ASSERT_EQ(XPutImage(d_, p, gc(), img, 2, 2, -1, -1, 4, 4), 1);
    EXPECT_EQ(xt::pixel_at(d_, p, 0, 0), 0xABCDEFu);
    EXPECT_EQ(xt::pixel_at(d_, p, 1, 1), 0u);
    EXPECT_EQ(xt::pixel_at(d_, p, 3, 3), static_cast<uint32_t>(3 << 8 | 3));
    XDestroyImage(img);
}

TEST_F(XlibImageDrawableTest, PutImageHonoursTheClipButNotTheFunction) {
    Pixmap p = numbered(6);
    XImage* img = solid(6, 6, 0x00FF00);
    GC xor_gc = XCreateGC(d_, p, 0, nullptr);
    XSetFunction(d_, xor_gc, GXxor);
    XSetForeground(d_, xor_gc, 0xFFFFFF);
    ASSERT_EQ(XPutImage(d_, p, xor_gc, img, 0, 0, 0, 0, 6, 6), 1);
    EXPECT_EQ(xt::pixel_at(d_, p, 2, 3), 0x00FF00u) << "copied unchanged";

    Pixmap q = numbered(6);
    XRectangle r = {1, 1, 2, 1};
    XSetClipRectangles(d_, xor_gc, 1, 1, &r, 1, Unsorted);
    ASSERT_EQ(XPutImage(d_, q, xor_gc, img, 0, 0, 0, 0, 6, 6), 1);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            bool in = y == 2 && (x == 2 || x == 3);
            uint32_t want = in ? 0x00FF00 : static_cast<uint32_t>(x << 8 | y);
            ASSERT_EQ(xt::pixel_at(d_, q, x, y), want) << x << "," << y;
        }
    }

    XImage* mono =
        XCreateImage(d_, nullptr, 1, XYBitmap, 0, static_cast<char*>(calloc(1, 1)), 3, 1, 0, 0);
    XPutPixel(mono, 1, 0, 1);
    Pixmap m = numbered(6);
    ASSERT_EQ(XPutImage(d_, m, nullptr, mono, 0, 0, 0, 0, 3, 1), 1);
    EXPECT_EQ(xt::pixel_at(d_, m, 0, 0), 0u);
    EXPECT_EQ(xt::pixel_at(d_, m, 1, 0), 1u) << "1-bit images give pixel values 0 and 1";
    XDestroyImage(mono);

    XImage empty = *img;
    empty.data = nullptr;
    EXPECT_EQ(XPutImage(d_, p, nullptr, &empty, 0, 0, 0, 0, 1, 1), 0);
    EXPECT_EQ(XPutImage(d_, p, nullptr, nullptr, 0, 0, 0, 0, 1, 1), 0);
    EXPECT_EQ(XPutImage(d_, 999, nullptr, img, 0, 0, 0, 0, 1, 1), 0);
    XDestroyImage(img);
    XFreeGC(d_, xor_gc);
}

}  // namespace
