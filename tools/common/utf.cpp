/*
 * Converts UTF-8 to UTF-16 and back one code point at a time through two append helpers, turning
 * malformed input into U+FFFD. Utf8ToUtf16 replaces only the lead byte of a bad sequence and
 * resumes at the next byte, so each bad byte yields one replacement. IsValidUtf8 and PathFromUtf8
 * build on these conversions and on std::filesystem.
 */
#include "common/utf.h"

namespace lexstore::tools {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // Above U+FFFF the value less 0x10000 splits into high and low 10 bits: U+1F600 gives
        // 0xF600, so D83D and DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Continuation bytes after the lead byte, or -1 for a byte that
        // cannot start a sequence.
        const int extra = lead < 0x80                   ? 0
                          : lead >= 0xC2 && lead < 0xE0 ? 1
                          : lead >= 0xE0 && lead < 0xF0 ? 2
                          : lead >= 0xF0 && lead < 0xF5 ? 3
                                                        : -1;
        // The lead keeps its payload bits, since 0x3F >> extra leaves 5, 4 or 3 bits; for example
        // 0xC3 & 0x1F is 0x03.
        char32_t c = extra <= 0 ? lead : lead & (0x3F >> extra);
        // A sequence cut short by the end is invalid, and then only its lead is replaced; the
        // bytes after it are read again as leads.
        bool valid = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        // kMinimum refuses overlong forms (E0 80 80 decodes to 0, below 0x800). The other checks
        // refuse values past U+10FFFF and encoded surrogates.
        if (valid) valid = c >= kMinimum[extra] && c <= 0x10FFFF && (c < 0xD800 || c >= 0xE000);
        if (!valid) {
            AppendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        AppendUtf16(out, c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // A high surrogate followed by a low one combines into one code point: D83D DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// Any replaced byte comes back as EF BF BD and so differs from the input, so only text that
// decodes without loss compares equal.
bool IsValidUtf8(const std::string& text) { return Utf16ToUtf8(Utf8ToUtf16(text)) == text; }

std::filesystem::path PathFromUtf8(const std::string& text) {
    // Passing a char8_t string makes filesystem::path read the bytes as UTF-8 rather than in the
    // narrow encoding.
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

}  // namespace lexstore::tools
