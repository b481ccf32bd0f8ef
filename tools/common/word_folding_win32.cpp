// Word folding through the national-language functions: invariant
// lower-casing completed to full case folding, and NFKD.
#include "common/word_folding_system.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace lexstore::tools::system {
namespace {

// Where case folding differs from the invariant lower case: characters that
// fold to several, and those whose lower case is another letter's variant
// form. Sorted by the character.
struct Folding {
    char16_t from;
    const char16_t* to;
};
constexpr Folding kFoldings[] = {
    {0x00B5, u"\u03BC"}, {0x00DF, u"ss"}, {0x0130, u"i\u0307"}, {0x0149, u"\u02BCn"},
    {0x017F, u"s"}, {0x01F0, u"j\u030C"}, {0x0345, u"\u03B9"}, {0x0390, u"\u03B9\u0308\u0301"},
    {0x03B0, u"\u03C5\u0308\u0301"}, {0x03C2, u"\u03C3"}, {0x03D0, u"\u03B2"}, {0x03D1, u"\u03B8"},
    {0x03D5, u"\u03C6"}, {0x03D6, u"\u03C0"}, {0x03F0, u"\u03BA"}, {0x03F1, u"\u03C1"},
    {0x03F5, u"\u03B5"}, {0x0587, u"\u0565\u0582"}, {0x1E96, u"h\u0331"}, {0x1E97, u"t\u0308"},
    {0x1E98, u"w\u030A"}, {0x1E99, u"y\u030A"}, {0x1E9A, u"a\u02BE"}, {0x1E9B, u"\u1E61"},
    {0x1E9E, u"ss"}, {0x1FB2, u"\u1F70\u03B9"}, {0x1FB3, u"\u03B1\u03B9"}, {0x1FB4, u"\u03AC\u03B9"},
    {0x1FB7, u"\u03B1\u0342\u03B9"}, {0x1FBC, u"\u03B1\u03B9"}, {0x1FBE, u"\u03B9"},
    {0x1FC2, u"\u1F74\u03B9"}, {0x1FC3, u"\u03B7\u03B9"}, {0x1FC4, u"\u03AE\u03B9"},
    {0x1FC7, u"\u03B7\u0342\u03B9"}, {0x1FCC, u"\u03B7\u03B9"}, {0x1FF2, u"\u1F7C\u03B9"},
    {0x1FF3, u"\u03C9\u03B9"}, {0x1FF4, u"\u03CE\u03B9"}, {0x1FF7, u"\u03C9\u0342\u03B9"},
    {0x1FFC, u"\u03C9\u03B9"}, {0xFB00, u"ff"}, {0xFB01, u"fi"}, {0xFB02, u"fl"}, {0xFB03, u"ffi"},
    {0xFB04, u"ffl"}, {0xFB05, u"st"}, {0xFB06, u"st"}, {0xFB13, u"\u0574\u0576"},
    {0xFB14, u"\u0574\u0565"}, {0xFB15, u"\u0574\u056B"}, {0xFB16, u"\u057E\u0576"},
    {0xFB17, u"\u0574\u056D"},
};

// Greek letters with a written-under iota (U+1F80 to U+1FAF) fold to the
// letter with its breathing and accent, followed by iota: eight small and
// eight capital forms for each of alpha, eta and omega.
bool AppendGreekWithIota(char16_t c, std::u16string& out) {
    if (c < 0x1F80 || c > 0x1FAF) return false;
    const unsigned offset = c - 0x1F80u;
    static constexpr char16_t kBases[] = {0x1F00, 0x1F20, 0x1F60};
    out += static_cast<char16_t>(kBases[offset / 16] + offset % 8);
    out += u'\u03B9';
    return true;
}

std::u16string LowerCase(const std::u16string& text) {
    if (text.empty()) return text;
    const int length = static_cast<int>(text.size());
    std::u16string lower(text.size(), u'\0');
    const int written = LCMapStringW(LOCALE_INVARIANT, LCMAP_LOWERCASE, reinterpret_cast<LPCWSTR>(text.data()),
                                     length, reinterpret_cast<LPWSTR>(lower.data()), length);
    return written == length ? lower : text;
}

}  // namespace

std::u16string FoldCase(const std::u16string& text) {
    std::u16string folded;
    folded.reserve(text.size());
    for (char16_t c : LowerCase(text)) {
        const auto found = std::lower_bound(std::begin(kFoldings), std::end(kFoldings), c,
                                            [](const Folding& folding, char16_t key) { return folding.from < key; });
        if (found != std::end(kFoldings) && found->from == c) {
            folded += found->to;
        } else if (!AppendGreekWithIota(c, folded)) {
            folded += c;
        }
    }
    return folded;
}

std::u16string KeepBaseLettersAndDigits(const std::u16string& text) {
    if (text.empty()) return text;
    const auto* source = reinterpret_cast<LPCWSTR>(text.data());
    const int length = static_cast<int>(text.size());
    // NormalizeString's first answer is an estimate; a second call corrects
    // a short one.
    std::u16string decomposed;
    int size = NormalizeString(NormalizationKD, source, length, nullptr, 0);
    for (int attempt = 0; attempt < 3 && size > 0; ++attempt) {
        decomposed.resize(static_cast<size_t>(size));
        size = NormalizeString(NormalizationKD, source, length, reinterpret_cast<LPWSTR>(decomposed.data()), size);
        if (size > 0) {
            decomposed.resize(static_cast<size_t>(size));
            break;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return text;
        size = -size;
    }
    if (size <= 0) return text;
    std::vector<WORD> kinds(decomposed.size()), marks(decomposed.size());
    const auto* units = reinterpret_cast<LPCWSTR>(decomposed.data());
    if (!GetStringTypeW(CT_CTYPE1, units, size, kinds.data()) ||
        !GetStringTypeW(CT_CTYPE3, units, size, marks.data())) {
        return text;
    }
    std::u16string kept;
    for (size_t i = 0; i < decomposed.size(); ++i) {
        const char16_t c = decomposed[i];
        // The type functions judge single units, so a character beyond the
        // first plane (most are ideographs) is kept whole.
        const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        const bool letterOrDigit = (kinds[i] & (C1_ALPHA | C1_DIGIT)) != 0 && (marks[i] & C3_NONSPACING) == 0;
        if (surrogate || letterOrDigit) kept += c;
    }
    return kept;
}

}  // namespace lexstore::tools::system
