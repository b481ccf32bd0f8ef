// Word folding through ICU: its full case folding and NFKD.
#include "common/word_folding_system.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>


namespace lexstore::tools::system {
namespace {

// Runs an ICU transformation that reports the size it needs when the
// buffer is too small: first with a guess, then with that size. ICU fails
// here only when out of memory; the text then stays as it is.
template <typename Transform>
std::u16string Transformed(const std::u16string& text, int32_t guess, Transform transform) {
    std::u16string out(static_cast<size_t>(guess), u'\0');
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = transform(out.data(), static_cast<int32_t>(out.size()), &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<size_t>(length));
        error = U_ZERO_ERROR;
        length = transform(out.data(), static_cast<int32_t>(out.size()), &error);
    }
    if (U_FAILURE(error)) return text;
    out.resize(static_cast<size_t>(length));
    return out;
}

}  // namespace

std::u16string FoldCase(const std::u16string& text) {
    const int32_t length = static_cast<int32_t>(text.size());
    return Transformed(text, length * 3 + 1, [&](char16_t* out, int32_t capacity, UErrorCode* error) {
        return u_strFoldCase(out, capacity, text.data(), length, U_FOLD_CASE_DEFAULT, error);
    });
}

std::u16string KeepBaseLettersAndDigits(const std::u16string& text) {
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&error);
    if (U_FAILURE(error)) return text;
    const int32_t length = static_cast<int32_t>(text.size());
    const std::u16string decomposed =
        Transformed(text, length * 2 + 1, [&](char16_t* out, int32_t capacity, UErrorCode* status) {
            return unorm2_normalize(nfkd, text.data(), length, out, capacity, status);
        });
    // Combining marks are neither letters nor digits, so they go here too.
    std::u16string kept;
    const int32_t total = static_cast<int32_t>(decomposed.size());
    for (int32_t i = 0; i < total;) {
        const int32_t start = i;
        UChar32 c = 0;
        U16_NEXT(decomposed.data(), i, total, c);
        if (u_isalpha(c) || u_isdigit(c)) kept.append(decomposed, static_cast<size_t>(start), static_cast<size_t>(i - start));
    }
    return kept;
}

}  // namespace lexstore::tools::system
