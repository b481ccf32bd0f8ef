/*
 * Turns UTF-8 text into case-folded UTF-32 code points. Folded widens the text to UTF-16 and
 * applies ICU's default full case folding, and CodePoints then splits it by code point.
 * FoldLoosely puts an NFD decomposition and a filter of combining marks between those two steps.
 */
#include "word_folding.h"

#include "utf.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace lexd {
namespace {

std::u32string CodePoints(const icu::UnicodeString& text) {
    std::u32string out;
    // The UTF-16 length bounds the code point count, since a surrogate pair yields one code point.
    out.reserve(static_cast<size_t>(text.length()));
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        out += static_cast<char32_t>(c);
        i = text.moveIndex32(i, 1);
    }
    return out;
}

icu::UnicodeString Folded(const std::string& utf8) {
    const std::u16string units = lexstore::tools::Utf8ToUtf16(utf8);
    icu::UnicodeString text(units.data(), static_cast<int32_t>(units.size()));
    text.foldCase(U_FOLD_CASE_DEFAULT);
    return text;
}

}  // namespace

std::u32string FoldCase(const std::string& utf8) { return CodePoints(Folded(utf8)); }

std::u32string FoldLoosely(const std::string& utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString text = Folded(utf8);
    if (U_SUCCESS(status)) {
        const icu::UnicodeString decomposed = decompose->normalize(text, status);
        // If NFD fails, the folded text stays undecomposed.
        if (U_SUCCESS(status)) text = decomposed;
    }
    std::u32string out;
    for (char32_t c : CodePoints(text)) {
        if (u_getCombiningClass(static_cast<UChar32>(c)) == 0 && u_charType(static_cast<UChar32>(c)) != U_NON_SPACING_MARK) out += c;
    }
    return out;
}

}  // namespace lexd
