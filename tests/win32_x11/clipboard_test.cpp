// The Win32 clipboard's text against another X client (xclip): what
// SetClipboardData puts there is what xclip reads, UTF-8 and all, and what
// xclip offers is what GetClipboardData returns.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[512];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

HGLOBAL text_block(const std::wstring& text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    auto* w = static_cast<wchar_t*>(GlobalLock(h));
    if (w) text.copy(w, text.size()), w[text.size()] = 0;
    GlobalUnlock(h);
    return h;
}

std::wstring clipboard_text() {
    std::wstring out;
    if (!OpenClipboard(nullptr)) return L"(not opened)";
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    if (const auto* w = static_cast<const wchar_t*>(GlobalLock(h))) out = w;
    GlobalUnlock(h);
    CloseClipboard();
    return out;
}

TEST(Clipboard, TextGoesToAnotherClientAndComesBack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)) << "open twice";
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL h = text_block(L"gr\u00fc\u00dfe 1.5 \u20ac");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, h), h);
    HGLOBAL other = text_block(L"x");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT + 100, other), nullptr) << "text only";
    GlobalFree(other);  // refused: still the caller's
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(shell("xclip -selection clipboard -t UTF8_STRING -o"),
              "gr\xc3\xbc\xc3\x9f"
              "e 1.5 \xe2\x82\xac");
    const std::string targets = shell("xclip -selection clipboard -t TARGETS -o");
    EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
    EXPECT_EQ(clipboard_text(), L"gr\u00fc\u00dfe 1.5 \u20ac") << "our own text, kept";

    // Another client takes the clipboard; its text comes through the selection.
    shell(
        "printf 'w\\303\\266rld' | xclip -selection clipboard -i >/dev/null 2>&1; "
        "until [ \"$(xclip -selection clipboard -o 2>/dev/null)\" = 'w\xc3\xb6rld' ]; do :; done");
    EXPECT_EQ(clipboard_text(), L"w\u00f6rld");
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr) << "without OpenClipboard";
    // Taking it back ends the xclip that served it.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    CloseClipboard();
}

}  // namespace
