// Colours, atoms and keyboard symbols, and the XK_ values of xlib.h checked
// against xkbcommon's keysym header.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "xlib/xlib.h"

namespace {

TEST(XlibColourTest, AllocAndQueryUseTheHighByte) {
    XColor c = {};
    c.red = 0x12FF;
    c.green = 0x3400;
    c.blue = 0x5601;
    c.flags = DoRed;
    ASSERT_EQ(XAllocColor(nullptr, 1, &c), 1);
    EXPECT_EQ(c.pixel, 0x123456u);
    EXPECT_EQ(c.red, 0x12FF) << "channels are left as they are";
    EXPECT_EQ(c.flags, DoRed);

    XColor q = {};
    q.pixel = 0x123456;
    ASSERT_EQ(XQueryColor(nullptr, 1, &q), 1);
    EXPECT_EQ(q.red, 0x1212);
    EXPECT_EQ(q.green, 0x3434);
    EXPECT_EQ(q.blue, 0x5656);
    EXPECT_EQ(q.pixel, 0x123456u);
    EXPECT_EQ(XAllocColor(nullptr, 1, nullptr), 0);
    EXPECT_EQ(XQueryColor(nullptr, 1, nullptr), 0);
}

TEST(XlibColourTest, NamedColoursAreExactLowerCaseNames) {
    struct Case {
        const char* name;
        Status found;
        uint32_t pixel;
    };
    const Case cases[] = {
        {"red", 1, 0xFF0000},    {"Red", 0, 0},
        {"grey", 1, 0x808080},   {"gray", 1, 0x808080},
        {"orange", 1, 0xFFA500}, {"purple", 1, 0x800080},
        {"#ff0000", 0, 0},       {"", 0, 0},
        {nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        XColor screen = {}, exact = {};
        screen.pixel = exact.pixel = 0xABCDEF;
        EXPECT_EQ(XAllocNamedColor(nullptr, 1, c.name, &screen, &exact), c.found);
        EXPECT_EQ(screen.pixel, c.pixel);
        EXPECT_EQ(exact.pixel, c.pixel);
        EXPECT_EQ(screen.red, ((c.pixel >> 16) & 0xFF) * 257);
        EXPECT_EQ(exact.blue, (c.pixel & 0xFF) * 257);
    }
    EXPECT_EQ(XAllocNamedColor(nullptr, 1, "blue", nullptr, nullptr), 1);
}

TEST(XlibAtomTest, FirstAtomsOfAFreshProcessAre100And101) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Atom a = XInternAtom(nullptr, "FIRST", False);
            Atom b = XInternAtom(nullptr, "SECOND", False);
            _exit(a == 100 && b == 101 && XInternAtom(nullptr, "FIRST", False) == 100 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(XlibAtomTest, InterningNumbersNamesOnceAndOnlyIfExistsUsesNoNumber) {
    Atom a = XInternAtom(nullptr, "ATOM_TEST_A", False);
    EXPECT_GE(a, 100u);
    EXPECT_EQ(XInternAtom(nullptr, "ATOM_TEST_A", True), a);
    EXPECT_EQ(XInternAtom(nullptr, "ATOM_TEST_NEVER", True), static_cast<Atom>(None));
    EXPECT_EQ(XInternAtom(nullptr, "ATOM_TEST_B", False), a + 1) << "None used up no number";
    EXPECT_EQ(XInternAtom(nullptr, "atom_test_a", False), a + 2) << "names compare exactly";

    char* name = XGetAtomName(nullptr, a);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "ATOM_TEST_A");
    EXPECT_EQ(XFree(name), 1);
    EXPECT_EQ(XGetAtomName(nullptr, 99), nullptr);
    EXPECT_EQ(XGetAtomName(nullptr, a + 3), nullptr);
}

TEST(XlibKeysymTest, StringToKeysym) {
    struct Case {
        const char* s;
        KeySym k;
    };
    const Case cases[] = {
        {"a", 97},
        {" ", 32},
        {"space", XK_space},
        {"\xE9", 0xE9},
        {"Return", XK_Return},
        {"Page_Down", XK_Page_Down},
        {"BackSpace", XK_BackSpace},
        {"F5", NoSymbol},
        {"return", NoSymbol},
        {"", NoSymbol},
        {nullptr, NoSymbol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s ? c.s : "(null)");
        EXPECT_EQ(XStringToKeysym(c.s), c.k);
    }
}

TEST(XlibKeysymTest, KeysymToString) {
    struct Case {
        KeySym k;
        const char* s;
    };
    const Case cases[] = {
        {XK_space, " "},       {XK_a, "a"},           {XK_asciitilde, "~"}, {XK_F5, "F5"},
        {XK_F1, "F1"},         {XK_F35, "F35"},       {XK_Left, "Left"},    {XK_Page_Up, "Page_Up"},
        {XK_Delete, "Delete"}, {XK_Shift_L, nullptr}, {127, nullptr},       {0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        const char* s = XKeysymToString(c.k);
        if (c.s) {
            ASSERT_NE(s, nullptr);
            EXPECT_STREQ(s, c.s);
        } else {
            EXPECT_EQ(s, nullptr);
        }
    }
    const char* first = XKeysymToString(XK_Home);
    std::string kept = first;
    XKeysymToString(XK_End);
    EXPECT_EQ(kept, "Home");
    EXPECT_STREQ(first, "End") << "one buffer per thread, overwritten";
}

TEST(XlibKeysymTest, LookupOnAnEventNotMadeByTheLayerGivesNothing) {
    XKeyEvent e = {};
    e.type = KeyPress;
    e.serial = 0x7FFFFFF0;
    char buf[8] = {'x'};
    KeySym k = 123;
    EXPECT_EQ(XLookupString(&e, buf, sizeof buf, &k, nullptr), 0);
    EXPECT_EQ(k, static_cast<KeySym>(NoSymbol));
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(XLookupKeysym(&e, 0), static_cast<KeySym>(NoSymbol));
}

struct KeysymValue {
    const char* name;
    uint32_t ours;
    uint32_t xkb;
};

#define XK_PAIR(n) \
    { #n, XK_##n, XKB_KEY_##n }

const KeysymValue kKeysyms[] = {
    XK_PAIR(BackSpace),
    XK_PAIR(Tab),
    XK_PAIR(Return),
    XK_PAIR(Escape),
    XK_PAIR(Delete),
    XK_PAIR(Home),
    XK_PAIR(Left),
    XK_PAIR(Up),
    XK_PAIR(Right),
    XK_PAIR(Down),
    XK_PAIR(Prior),
    XK_PAIR(Page_Up),
    XK_PAIR(Next),
    XK_PAIR(Page_Down),
    XK_PAIR(End),
    XK_PAIR(Insert),
    XK_PAIR(ISO_Left_Tab),
    XK_PAIR(Shift_L),
    XK_PAIR(Shift_R),
    XK_PAIR(Control_L),
    XK_PAIR(Control_R),
    XK_PAIR(Caps_Lock),
    XK_PAIR(Alt_L),
    XK_PAIR(Alt_R),
    XK_PAIR(KP_Enter),
    XK_PAIR(KP_Multiply),
    XK_PAIR(KP_Add),
    XK_PAIR(KP_Subtract),
    XK_PAIR(KP_Decimal),
    XK_PAIR(KP_Divide),
    XK_PAIR(KP_0),
    XK_PAIR(KP_1),
    XK_PAIR(KP_2),
    XK_PAIR(KP_3),
    XK_PAIR(KP_4),
    XK_PAIR(KP_5),
    XK_PAIR(KP_6),
    XK_PAIR(KP_7),
    XK_PAIR(KP_8),
    XK_PAIR(KP_9),
    XK_PAIR(F1),
    XK_PAIR(F2),
    XK_PAIR(F3),
    XK_PAIR(F4),
    XK_PAIR(F5),
    XK_PAIR(F6),
    XK_PAIR(F7),
    XK_PAIR(F8),
    XK_PAIR(F9),
    XK_PAIR(F10),
    XK_PAIR(F11),
    XK_PAIR(F12),
    XK_PAIR(F13),
    XK_PAIR(F14),
    XK_PAIR(F15),
    XK_PAIR(F16),
    XK_PAIR(F17),
    XK_PAIR(F18),
    XK_PAIR(F19),
    XK_PAIR(F20),
    XK_PAIR(F21),
    XK_PAIR(F22),
    XK_PAIR(F23),
    XK_PAIR(F24),
    XK_PAIR(F35),
    XK_PAIR(space),
    XK_PAIR(exclam),
    XK_PAIR(quotedbl),
    XK_PAIR(numbersign),
    XK_PAIR(dollar),
    XK_PAIR(percent),
    XK_PAIR(ampersand),
    XK_PAIR(apostrophe),
    XK_PAIR(parenleft),
    XK_PAIR(parenright),
    XK_PAIR(asterisk),
    XK_PAIR(plus),
    XK_PAIR(comma),
    XK_PAIR(minus),
    XK_PAIR(period),
    XK_PAIR(slash),
    XK_PAIR(0),
    XK_PAIR(1),
    XK_PAIR(2),
    XK_PAIR(3),
    XK_PAIR(4),
    XK_PAIR(5),
    XK_PAIR(6),
    XK_PAIR(7),
    XK_PAIR(8),
    XK_PAIR(9),
    XK_PAIR(colon),
    XK_PAIR(semicolon),
    XK_PAIR(less),
    XK_PAIR(equal),
    XK_PAIR(greater),
    XK_PAIR(question),
    XK_PAIR(at),
    XK_PAIR(A),
    XK_PAIR(B),
    XK_PAIR(C),
    XK_PAIR(D),
    XK_PAIR(E),
    XK_PAIR(F),
    XK_PAIR(G),
    XK_PAIR(H),
    XK_PAIR(I),
    XK_PAIR(J),
    XK_PAIR(K),
    XK_PAIR(L),
    XK_PAIR(M),
    XK_PAIR(N),
    XK_PAIR(O),
    XK_PAIR(P),
    XK_PAIR(Q),
    XK_PAIR(R),
    XK_PAIR(S),
    XK_PAIR(T),
    XK_PAIR(U),
    XK_PAIR(V),
    XK_PAIR(W),
    XK_PAIR(X),
    XK_PAIR(Y),
    XK_PAIR(Z),
    XK_PAIR(bracketleft),
    XK_PAIR(backslash),
    XK_PAIR(bracketright),
    XK_PAIR(asciicircum),
    XK_PAIR(underscore),
    XK_PAIR(grave),
    XK_PAIR(a),
    XK_PAIR(b),
    XK_PAIR(c),
    XK_PAIR(d),
    XK_PAIR(e),
    XK_PAIR(f),
    XK_PAIR(g),
    XK_PAIR(h),
    XK_PAIR(i),
    XK_PAIR(j),
    XK_PAIR(k),
    XK_PAIR(l),
    XK_PAIR(m),
    XK_PAIR(n),
    XK_PAIR(o),
    XK_PAIR(p),
    XK_PAIR(q),
    XK_PAIR(r),
    XK_PAIR(s),
    XK_PAIR(t),
    XK_PAIR(u),
    XK_PAIR(v),
    XK_PAIR(w),
    XK_PAIR(x),
    XK_PAIR(y),
    XK_PAIR(z),
    XK_PAIR(braceleft),
    XK_PAIR(bar),
    XK_PAIR(braceright),
    XK_PAIR(asciitilde),
};

#undef XK_PAIR

TEST(XlibKeysymTest, ValuesMatchXkbcommon) {
    for (const KeysymValue& k : kKeysyms) {
        EXPECT_EQ(k.ours, k.xkb) << "XK_" << k.name;
    }
}

}  // namespace
