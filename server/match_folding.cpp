/*
 * Turns UTF-8 text into case-folded or loosely folded code points. Each function converts to
 * UTF-16, applies the matching shared folding, and then regroups the UTF-16 units into code
 * points.
 */
#include "server/match_folding.h"

#include "common/utf.h"
#include "common/word_folding.h"

namespace lexd {
namespace {

// Matching walks code points; the shared folding gives UTF-16.
std::u32string CodePoints(const std::u16string& units) {
    // The result has at most one code point per unit, so the unit count is always enough room.
    std::u32string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // A high surrogate followed by a low one is a pair. D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            out += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            // Lone surrogates and ordinary units pass through as their own values.
            out += static_cast<char32_t>(unit);
        }
    }
    return out;
}

}  // namespace

std::u32string FoldCase(const std::string& utf8) {
    return CodePoints(lexstore::tools::FoldCase(lexstore::tools::Utf8ToUtf16(utf8)));
}

std::u32string FoldLoosely(const std::string& utf8) {
    return CodePoints(lexstore::tools::FoldLoosely(lexstore::tools::Utf8ToUtf16(utf8)));
}

}  // namespace lexd
