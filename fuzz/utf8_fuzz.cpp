// UTF-8 to wide text and back through the Win32 conversions, against a
// reference decoder written here after the WHATWG Encoding Standard's UTF-8
// decoder (one U+FFFD per maximal ill-formed subpart). Wide text is UTF-32
// on this platform, one unit per code point. Every input converts to
// exactly the reference's code points; MB_ERR_INVALID_CHARS refuses exactly
// the inputs the reference found ill-formed; valid text converts back to the
// same bytes.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The code points of s; `ill_formed` says whether any U+FFFD stands for an
// error.
std::u32string reference_decode(const std::string& s, bool& ill_formed) {
    std::u32string out;
    ill_formed = false;
    std::uint32_t cp = 0;
    int needed = 0, seen = 0;
    unsigned lower = 0x80, upper = 0xBF;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned b = static_cast<unsigned char>(s[i]);
        if (needed == 0) {
            ++i;
            if (b <= 0x7F) {
                out.push_back(b);
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
                cp = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                if (b == 0xE0) lower = 0xA0;
                if (b == 0xED) upper = 0x9F;
                needed = 2;
                cp = b & 0x0F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                if (b == 0xF0) lower = 0x90;
                if (b == 0xF4) upper = 0x8F;
                needed = 3;
                cp = b & 0x07;
            } else {
                out.push_back(0xFFFD);
                ill_formed = true;
            }
            continue;
        }
        if (b < lower || b > upper) {
            // The byte is looked at again as the start of what follows.
            cp = 0;
            needed = seen = 0;
            lower = 0x80;
            upper = 0xBF;
            out.push_back(0xFFFD);
            ill_formed = true;
            continue;
        }
        ++i;
        lower = 0x80;
        upper = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
        if (++seen != needed) continue;
        out.push_back(cp);
        cp = 0;
        needed = seen = 0;
    }
    if (needed != 0) {
        out.push_back(0xFFFD);
        ill_formed = true;
    }
    return out;
}

// The conversion; the size query and the conversion itself must agree.
std::vector<WCHAR> to_wide(const std::string& s, DWORD flags, int* n_out) {
    const int len = static_cast<int>(s.size());
    const int n = MultiByteToWideChar(CP_UTF8, flags, s.data(), len, nullptr, 0);
    *n_out = n;
    std::vector<WCHAR> w(static_cast<std::size_t>(n > 0 ? n : 0) + 1);
    if (n > 0 && MultiByteToWideChar(CP_UTF8, flags, s.data(), len, w.data(), n) != n) std::abort();
    return w;
}

std::string to_utf8(const WCHAR* w, int n) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, w, n, nullptr, 0, nullptr, nullptr);
    if (bytes < 0) std::abort();
    std::string out(static_cast<std::size_t>(bytes), '\0');
    if (bytes > 0 &&
        WideCharToMultiByte(CP_UTF8, 0, w, n, out.data(), bytes, nullptr, nullptr) != bytes)
        std::abort();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    const std::string s(reinterpret_cast<const char*>(data), size);
    bool ill_formed = false;
    const std::u32string ref = reference_decode(s, ill_formed);
    int n = 0;
    const std::vector<WCHAR> w = to_wide(s, 0, &n);
    if (s.empty()) return 0;
    if (n != static_cast<int>(ref.size())) std::abort();
    for (std::size_t i = 0; i < ref.size(); ++i)
        if (static_cast<char32_t>(w[i]) != ref[i]) std::abort();
    int strict_n = 0;
    to_wide(s, MB_ERR_INVALID_CHARS, &strict_n);
    if ((strict_n == 0) != ill_formed) std::abort();
    const std::string back = to_utf8(w.data(), n);
    if (!ill_formed && back != s) std::abort();
    bool again_ill = true;
    if (reference_decode(back, again_ill) != ref || again_ill) std::abort();
    return 0;
}
