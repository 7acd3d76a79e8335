// Heap allocations of warm widget frames, under a dark theme (cards) and
// under no theme (plain rectangles and arcs).
//
// Every Xlib call the toolkit makes is linked through a wrapper (ld --wrap,
// see CMakeLists.txt) that counts the call and sets its allocations apart,
// so that a frame's figure splits into the toolkit's own allocations, which
// must be 0, and those made inside each Xlib call. Inside, the calls that
// create no GDI object (state setters, geometry, the image cycle of the
// cards) must allocate nothing either. The drawing calls draw on the
// drawable's own memory DC, kept with its buffer, and allocate only what
// the GDI calls they are made of allocate (xlib_win32_alloc_test holds the
// two equal); their figures are printed with each frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../xlib_win32/alloc_count.h"
#include "common/themes.h"
#include "design_guard.h"
#include "display_fixture.h"
#include "toolkit/button.h"
#include "toolkit/entry.h"
#include "toolkit/graph.h"
#include "toolkit/label.h"
#include "toolkit/xf_inspect.h"

namespace {

// The wrapped calls; the ones in kPure create no GDI object. clang-format
// reflows an X-macro list differently on every pass, so it keeps out.
// clang-format off
#define HOP_XCALLS(X) \
    X(XFillRectangle) X(XFillRectangles) X(XDrawRectangle) X(XDrawLine) X(XDrawLines) X(XDrawString) \
    X(XFillArc) X(XDrawArc) X(XCopyArea) X(XFlush) X(XTextWidth) X(XSetForeground) \
    X(XSetFont) X(XChangeGC) X(XGetGeometry) X(XGetWindowAttributes) X(XGetImage) \
    X(XCreateImage) X(XPutImage) X(XDestroyImage) X(XAllocColor) X(XLoadQueryFont)
// clang-format on

enum Call {
#define HOP_ENUM(name) k_##name,
    HOP_XCALLS(HOP_ENUM)
#undef HOP_ENUM
        kCalls
};

const char* const kCallNames[kCalls] = {
#define HOP_NAME(name) #name,
    HOP_XCALLS(HOP_NAME)
#undef HOP_NAME
};

const Call kPure[] = {k_XTextWidth,   k_XSetForeground,       k_XSetFont,    k_XChangeGC,
                      k_XGetGeometry, k_XGetWindowAttributes, k_XGetImage,   k_XCreateImage,
                      k_XPutImage,    k_XDestroyImage,        k_XAllocColor, k_XLoadQueryFont};

struct Tally {
    long calls = 0;
    long allocations = 0;
};
Tally g_tally[kCalls];

template <class F>
auto through(Call k, F f) {
    ++g_tally[k].calls;
    decltype(f()) result{};
    g_tally[k].allocations += alloc_count::set_aside([&] { result = f(); });
    return result;
}

}  // namespace

#define HOP_WRAP(ret, name, params, args)                             \
    extern "C" ret __real_##name params;                              \
    extern "C" ret __wrap_##name params {                             \
        return through(k_##name, [&] { return __real_##name args; }); \
    }

HOP_WRAP(int, XFillRectangle, (Display * d, Drawable w, GC g, int x, int y, unsigned a, unsigned b),
         (d, w, g, x, y, a, b))
HOP_WRAP(int, XFillRectangles, (Display * d, Drawable w, GC g, XRectangle* r, int n),
         (d, w, g, r, n))
HOP_WRAP(int, XDrawRectangle, (Display * d, Drawable w, GC g, int x, int y, unsigned a, unsigned b),
         (d, w, g, x, y, a, b))
HOP_WRAP(int, XDrawLine, (Display * d, Drawable w, GC g, int x, int y, int x2, int y2),
         (d, w, g, x, y, x2, y2))
HOP_WRAP(int, XDrawLines, (Display * d, Drawable w, GC g, XPoint* p, int n, int m),
         (d, w, g, p, n, m))
HOP_WRAP(int, XDrawString, (Display * d, Drawable w, GC g, int x, int y, const char* s, int n),
         (d, w, g, x, y, s, n))
HOP_WRAP(int, XFillArc,
         (Display * d, Drawable w, GC g, int x, int y, unsigned a, unsigned b, int c, int e),
         (d, w, g, x, y, a, b, c, e))
HOP_WRAP(int, XDrawArc,
         (Display * d, Drawable w, GC g, int x, int y, unsigned a, unsigned b, int c, int e),
         (d, w, g, x, y, a, b, c, e))
HOP_WRAP(int, XCopyArea,
         (Display * d, Drawable s, Drawable w, GC g, int x, int y, unsigned a, unsigned b, int c,
          int e),
         (d, s, w, g, x, y, a, b, c, e))
HOP_WRAP(int, XFlush, (Display * d), (d))
HOP_WRAP(int, XTextWidth, (XFontStruct * f, const char* s, int n), (f, s, n))
HOP_WRAP(int, XSetForeground, (Display * d, GC g, uint32_t p), (d, g, p))
HOP_WRAP(int, XSetFont, (Display * d, GC g, Font f), (d, g, f))
HOP_WRAP(int, XChangeGC, (Display * d, GC g, uint32_t m, XGCValues* v), (d, g, m, v))
HOP_WRAP(Status, XGetGeometry,
         (Display * d, Drawable w, Window* r, int* x, int* y, unsigned* a, unsigned* b, unsigned* c,
          unsigned* e),
         (d, w, r, x, y, a, b, c, e))
HOP_WRAP(Status, XGetWindowAttributes, (Display * d, Window w, XWindowAttributes* a), (d, w, a))
HOP_WRAP(XImage*, XGetImage,
         (Display * d, Drawable w, int x, int y, unsigned a, unsigned b, uint32_t m, int f),
         (d, w, x, y, a, b, m, f))
HOP_WRAP(XImage*, XCreateImage,
         (Display * d, Visual* v, unsigned z, int f, int o, char* p, unsigned a, unsigned b, int c,
          int e),
         (d, v, z, f, o, p, a, b, c, e))
HOP_WRAP(int, XPutImage,
         (Display * d, Drawable w, GC g, XImage* i, int x, int y, int x2, int y2, unsigned a,
          unsigned b),
         (d, w, g, i, x, y, x2, y2, a, b))
HOP_WRAP(int, XDestroyImage, (XImage * i), (i))
HOP_WRAP(Status, XAllocColor, (Display * d, Colormap c, XColor* x), (d, c, x))
HOP_WRAP(XFontStruct*, XLoadQueryFont, (Display * d, const char* n), (d, n))

#undef HOP_WRAP

namespace {

using toolkit_test::DesignGuard;
using toolkit_test::kFixed13;

Srgb widen(QzRgb8 c) {
    return {c.r, c.g, c.b};
}

enum class Look { kDark, kNoTheme };

// The widgets of the application's window in the states that take the
// longer paths: wrapping, mnemonics, a selection, a shortened caption,
// focus rings, a caret, the graph's hover readout.
class FrameAllocations : public toolkit_test::DisplayTest,
                         public ::testing::WithParamInterface<Look> {
  protected:
    void SetUp() override {
        toolkit_test::DisplayTest::SetUp();
        if (GetParam() == Look::kDark) {
            DesignGuard::theme("github-dark");
            const QzTheme* t = qz_theme_active_ref();
            ASSERT_NE(t, nullptr);
            m_ = toolkit_test::make_manager();
            m_.add_style_ex("default", widen(t->panel), widen(t->highlight), widen(t->border),
                            widen(t->fg), 6, 1, kFixed13);
            m_.add_style_ex("dark", widen(t->bg), widen(t->panel), widen(t->border), widen(t->fg),
                            6, 1, kFixed13);
        } else {
            DesignGuard::rounded(false);
            qz_theme_active_ref() = nullptr;
            m_ = toolkit_test::make_manager();
            m_.add_style_ex("default", {225, 225, 225}, {190, 190, 190}, {120, 120, 120}, {0, 0, 0},
                            6, 1, kFixed13);
        }
        ASSERT_FALSE(m_.styles.empty());
    }

    // Draws twice to warm the caches, then counts a third frame. Returns
    // the toolkit's own allocations; the Xlib calls' are checked here.
    template <class W>
    long warm_frame(const char* what, W& widget) {
        widget.draw();
        widget.draw();
        for (Tally& t : g_tally) t = Tally{};
        const long own = alloc_count::allocations_in([&] { widget.draw(); });
        std::string inside;
        for (int k = 0; k < kCalls; ++k) {
            if (g_tally[k].calls == 0) continue;
            inside += " " + std::string(kCallNames[k]) + " " + std::to_string(g_tally[k].calls) +
                      "/" + std::to_string(g_tally[k].allocations);
        }
        std::printf("%s %s: own %ld; calls/allocations inside:%s\n",
                    GetParam() == Look::kDark ? "dark" : "no theme", what, own, inside.c_str());
        for (Call k : kPure) {
            EXPECT_EQ(g_tally[k].allocations, 0) << what << ": inside " << kCallNames[k];
        }
        // A warm frame reaches the display only to draw: every colour, font
        // and width comes from the caches.
        EXPECT_EQ(g_tally[k_XAllocColor].calls + g_tally[k_XLoadQueryFont].calls +
                      g_tally[k_XTextWidth].calls,
                  0)
            << what;
        return own;
    }

    // Two frames to warm up, then four more: each must allocate nothing of
    // its own and leave the shared width cache as it was. `frame(i)` sets
    // frame i's content and returns the allocations of its draw.
    template <class F>
    void expect_fresh_frames_allocate_nothing(F frame) {
        frame(0);
        frame(1);
        const std::size_t kept = xf::text_width_cache_size();
        for (int i = 2; i < 6; ++i) EXPECT_EQ(frame(i), 0) << "frame " << i;
        EXPECT_EQ(xf::text_width_cache_size(), kept);
    }

    SStyle_Manager m_;
    DesignGuard guard_;
};

// A label whose text is new at every frame, as a sample's figures are:
// its frames allocate nothing of their own and leave the shared width
// cache as it was.
TEST_P(FrameAllocations, ALabelWithANewTextEveryFrameAllocatesNothing) {
    GtkLabel info(dpy(), 0, win(), gc(), &m_, 20, 140, 600, 26);
    char text[64];
    auto frame = [&](int i) {
        std::snprintf(text, sizeof text, "ctx switches: %9d/s  total: %12d", 1000 + 37 * i,
                      5000000 + 7 * i);
        info.set_text(text);
        return alloc_count::allocations_in([&] { info.draw(); });
    };
    expect_fresh_frames_allocate_nothing(frame);
}

TEST_P(FrameAllocations, LabelsAllocateNothingOfTheirOwn) {
    GtkLabel title(dpy(), 0, win(), gc(), &m_, 20, 10, 400, 26);
    title.set_text("hopmeter - pack_tessel widgets and a title longer than fifteen bytes");
    EXPECT_EQ(warm_frame("title label", title), 0);

    GtkLabel wrapped(dpy(), 0, win(), gc(), &m_, 440, 10, 240, 80);
    wrapped.wrap = true;
    wrapped.set_text("A wrapped label of  several words, with a &mnemonic and &&");
    EXPECT_EQ(warm_frame("wrapped label", wrapped), 0);

    GtkLabel selected(dpy(), 0, win(), gc(), &m_, 20, 100, 500, 26);
    selected.selectable = true;
    selected.set_text("latest 123456 switches/s, average 120000.5, maximum 130000");
    selected.sel_start = 7;
    selected.sel_end = 30;
    selected.enabled = false;
    EXPECT_EQ(warm_frame("selected disabled label", selected), 0);
}

TEST_P(FrameAllocations, ButtonsAllocateNothingOfTheirOwn) {
    GtkButton plain(dpy(), 0, win(), gc(), &m_, 20, 50, 100, 34);
    plain.text = "Refresh";
    EXPECT_EQ(warm_frame("button", plain), 0);

    GtkButton shortened(dpy(), 0, win(), gc(), &m_, 130, 50, 100, 34);
    shortened.text = "Show example data, a caption too long for its button";
    shortened.focused = true;
    shortened.highlighted = true;
    EXPECT_EQ(warm_frame("focused shortened button", shortened), 0);

    GtkButton pressed(dpy(), 0, win(), gc(), &m_, 240, 50, 120, 34);
    pressed.text = "Run selftest";
    pressed.pressed = true;
    pressed.enabled = false;
    EXPECT_EQ(warm_frame("pressed disabled button", pressed), 0);
}

TEST_P(FrameAllocations, EntriesAllocateNothingOfTheirOwn) {
    GtkEntry entry(dpy(), 0, win(), gc(), &m_, 350, 50, 160, 34);
    entry.set_text("1.0 seconds between samples");
    entry.focused = true;
    entry.cursor = 2;
    entry.anchor = 9;
    EXPECT_EQ(warm_frame("focused entry with a selection", entry), 0);

    GtkEntry empty(dpy(), 0, win(), gc(), &m_, 520, 50, 160, 34);
    empty.set_text("");
    empty.placeholder = "interval in seconds";
    EXPECT_EQ(warm_frame("empty entry", empty), 0);
}

TEST_P(FrameAllocations, GraphAllocatesNothingOfItsOwn) {
    XGraph g(dpy(), 0, win(), gc(), &m_, 20, 140, 920, 380);
    XGraph::Series rates;
    rates.name = "context switches per second";
    for (int i = 0; i < 60; ++i) rates.values.push_back(120000 + 40000 * std::sin(i * 0.3));
    g.series = {rates};
    for (int i = 0; i < 60; ++i) g.x_labels.push_back("sample " + std::to_string(i));
    EXPECT_EQ(warm_frame("graph", g), 0);
    g.on_motion(500, 300);  // the readout under the pointer
    EXPECT_EQ(warm_frame("graph with readout", g), 0);
    g.x_notes.assign(60, "firefox(2231) 1203/s v 1100 i 103\nXorg(871) 540/s v 530 i 10");
    EXPECT_EQ(warm_frame("graph with readout notes", g), 0);
}

// A graph that takes a sample at every frame: the history moves on, so
// the index labels and the legend's value are new texts each time. Its
// frames allocate nothing of their own and leave the shared width cache as
// it was.
TEST_P(FrameAllocations, AGraphWithANewSampleEveryFrameAllocatesNothing) {
    XGraph g(dpy(), 0, win(), gc(), &m_, 20, 140, 920, 380);
    XGraph::Series rates;
    rates.name = "ctx switches/s";
    g.series = {rates};
    g.x_labels.resize(60);
    auto frame = [&](int i) {
        std::vector<double>& values = g.series[0].values;
        values.clear();
        for (int k = 0; k < 60; ++k) values.push_back(120000 + 40000 * std::sin((i + k) * 0.3));
        for (int k = 0; k < 60; ++k) g.x_labels[k] = std::to_string(i + k) + "s";
        g.mark_changed();
        return alloc_count::allocations_in([&] { g.draw(); });
    };
    expect_fresh_frames_allocate_nothing(frame);
}

INSTANTIATE_TEST_SUITE_P(Looks, FrameAllocations, ::testing::Values(Look::kDark, Look::kNoTheme),
                         [](const ::testing::TestParamInfo<Look>& i) {
                             return std::string(i.param == Look::kDark ? "DarkTheme" : "NoTheme");
                         });

}  // namespace
