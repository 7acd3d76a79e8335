// MultiByteToWideChar / WideCharToMultiByte with CP_UTF8: well-formed text,
// each kind of ill-formed input (one U+FFFD per maximal ill-formed subpart),
// the length query, short buffers and bad arguments.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

namespace {

// Converts in two calls: a null buffer of size 0 asks for the count, then a vector of exactly that
// size receives the text. The inner check makes the query and the real conversion agree. A failed
// query gives an empty vector, and so does empty input, because an explicit length of 0 is an
// error. Widening to uint32_t lets the result be compared with plain code point lists.
std::vector<uint32_t> widen(const std::string& bytes, DWORD flags = 0) {
    int n = MultiByteToWideChar(CP_UTF8, flags, bytes.data(), static_cast<int>(bytes.size()),
                                nullptr, 0);
    std::vector<WCHAR> out(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0) {
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, flags, bytes.data(), static_cast<int>(bytes.size()),
                                      out.data(), n),
                  n);
    }
    return std::vector<uint32_t>(out.begin(), out.end());
}

// The reverse of widen, with the same query-then-convert pair. The last two arguments must stay
// null: with CP_UTF8, passing a default character or a used-default flag makes the call fail.
std::string narrow(const std::vector<WCHAR>& units) {
    int n = WideCharToMultiByte(CP_UTF8, 0, units.data(), static_cast<int>(units.size()), nullptr,
                                0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, units.data(), static_cast<int>(units.size()),
                                      out.data(), n, nullptr, nullptr),
                  n);
    }
    return out;
}

constexpr uint32_t R = 0xFFFD;

TEST(Utf8ToWide, DecodesWellFormedAndReplacesIllFormedInput) {
    struct Case {
        const char* what;
        // A std::string carries its own length, so the "embedded zero" case reaches the conversion
        // as three bytes instead of stopping at the zero.
        std::string bytes;
        std::vector<uint32_t> expected;
        bool valid;
    };
    // The number of R entries depends on how far a sequence stays legal. After E0 the next byte
    // must be A0 to BF, so E0 80 80 breaks at once and each byte is replaced alone. F0 9F 98 is a
    // legal prefix, so when x interrupts it the three bytes become one R and the x is kept.
    const Case cases[] = {
        {"ascii", "Az", {0x41, 0x7A}, true},
        {"two bytes", "\xC3\xA9", {0xE9}, true},
        {"three bytes", "\xE2\x82\xAC", {0x20AC}, true},
        {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}, true},
        {"highest code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}, true},
        {"embedded zero", std::string("a\0b", 3), {0x61, 0, 0x62}, true},
        {"lone continuation", "\x80", {R}, false},
        {"overlong two bytes", "\xC0\x80", {R, R}, false},
        {"overlong three bytes", "\xE0\x80\x80", {R, R, R}, false},
        {"encoded surrogate", "\xED\xA0\x80", {R, R, R}, false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}, false},
        {"invalid lead bytes", "\xF5\xFF\xFE", {R, R, R}, false},
        {"truncated at the end", "a\xE2\x82", {0x61, R}, false},
        {"truncated before ascii", "\xF0\x9F\x98x", {R, 0x78}, false},
        {"bad byte inside", "\xE2\x28\xA1", {R, 0x28, R}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(widen(c.bytes), c.expected);
        // Strict mode refuses exactly the ill-formed inputs.
        SetLastError(0);
        // The length query is enough to trigger the strict check, so no output buffer is needed.
        int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(),
                                    static_cast<int>(c.bytes.size()), nullptr, 0);
        // No case is empty, so a count above zero means success and 0 can only mean refusal.
        EXPECT_EQ(n > 0, c.valid);
        if (!c.valid) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
        }
    }
}

TEST(WideToUtf8, EncodesCodePointsAndJoinsSurrogatePairs) {
    struct Case {
        const char* what;
        std::vector<WCHAR> units;
        std::string expected;
    };
    // The pair D83D DE00 joins as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, hence the same four
    // bytes as the single unit above it. The literal before "a" is split because a hex escape
    // would otherwise take the a as another digit.
    const Case cases[] = {
        {"ascii", {L'h', L'i'}, "hi"},
        {"two bytes", {0xE9}, "\xC3\xA9"},
        {"three bytes", {0x20AC}, "\xE2\x82\xAC"},
        {"four bytes", {0x1F600}, "\xF0\x9F\x98\x80"},
        {"surrogate pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"lone high surrogate",
         {0xD800, L'a'},
         "\xEF\xBF\xBD"
         "a"},
        {"lone low surrogate", {0xDC00}, "\xEF\xBF\xBD"},
        {"beyond U+10FFFF", {0x110000}, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(narrow(c.units), c.expected);
    }
    // With the strict flag the lone surrogate is refused, where the table above expects it to be
    // replaced.
    const WCHAR lone[] = {0xDC00};
    EXPECT_EQ(
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 1, nullptr, 0, nullptr, nullptr),
        0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(Utf8Conversion, MinusOneCountsAndWritesTheTerminator) {
    const char* text = "h\xC3\xA9llo";
    // A length of -1 reads up to the terminator and counts it: h, é, l, l, o and the zero make 6
    // units.
    int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    ASSERT_EQ(n, 6);
    // One element more than the count, so the last '#' shows whether the call writes too far.
    std::vector<WCHAR> w(7, L'#');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, w.data(), n), 6);
    EXPECT_EQ(std::wstring(w.data()), L"h\u00e9llo");
    EXPECT_EQ(w[6], L'#') << "nothing written past the count";

    // The é takes two bytes again, so five characters and the terminator need 7.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, w.data(), -1, nullptr, 0, nullptr, nullptr);
    ASSERT_EQ(bytes, 7);
    std::string back(8, '#');
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, w.data(), -1, back.data(), bytes, nullptr, nullptr),
              7);
    EXPECT_STREQ(back.c_str(), text);
    // With -1 an empty string still yields its terminator, unlike an explicit length of 0.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "", -1, nullptr, 0), 1);
}

TEST(Utf8Conversion, ShortBuffersFailWithInsufficientBuffer) {
    WCHAR w[2];
    SetLastError(0);
    // "abc" with its terminator needs four units, but the buffer holds two.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, w, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The last character needs four bytes but only three are left.
    const WCHAR smile[] = {L'a', 0x1F600};
    char out[4];
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, smile, 2, out, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Exactly 1 + 4 bytes. The explicit source length means no terminator is added, so five are
    // enough.
    char fits[5];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, smile, 2, fits, 5, nullptr, nullptr), 5);
}

TEST(Utf8Conversion, BadArgumentsFailWithTheirErrors) {
    WCHAR w[4];
    char c[4];
    BOOL used = FALSE;
    struct Case {
        const char* what;
        // Wrapping each call in a function of no arguments lets both directions share one table.
        // The lambdas hold references to the local buffers, so they must run within this test.
        std::function<int()> call;
        DWORD error;
    };
    // Each row spoils the one argument it names and keeps the rest usable, so the expected error
    // can be traced to that argument.
    const Case cases[] = {
        {"null source", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, w, 4); },
         ERROR_INVALID_PARAMETER},
        {"zero length", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, w, 4); },
         ERROR_INVALID_PARAMETER},
        {"length below -1", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", -2, w, 4); },
         ERROR_INVALID_PARAMETER},
        {"null buffer with a size",
         [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 1, nullptr, 4); },
         ERROR_INVALID_PARAMETER},
        {"negative buffer size", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 1, w, -1); },
         ERROR_INVALID_PARAMETER},
        {"other code page", [&] { return MultiByteToWideChar(1252, 0, "a", 1, w, 4); },
         ERROR_INVALID_PARAMETER},
        {"unknown flag", [&] { return MultiByteToWideChar(CP_UTF8, 0x1, "a", 1, w, 4); },
         ERROR_INVALID_FLAGS},
        {"wide null source",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, nullptr, 1, c, 4, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"default char with UTF-8",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, L"a", 1, c, 4, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {"used-default flag with UTF-8",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, L"a", 1, c, 4, nullptr, &used); },
         ERROR_INVALID_PARAMETER},
        {"wide unknown flag",
         [&] { return WideCharToMultiByte(CP_UTF8, 0x400, L"a", 1, c, 4, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Most rows expect the same code, so without this reset an error left by the previous row
        // could pass for this one's.
        SetLastError(0);
        EXPECT_EQ(k.call(), 0);
        EXPECT_EQ(GetLastError(), k.error);
    }
}

}  // namespace
