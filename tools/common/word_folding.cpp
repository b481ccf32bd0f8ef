// Word folding: the ASCII fast path and the UTF-8 forms; the rest of the
// Unicode tables come from the system (word_folding_system.h).
#include "word_folding.h"

#include "utf.h"
#include "word_folding_system.h"

#include <algorithm>

namespace lexstore::tools {
namespace {

bool IsAscii(const std::u16string& word) {
    return std::all_of(word.begin(), word.end(), [](char16_t c) { return c < 0x80; });
}

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool IsAsciiLetterOrDigit(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

}  // namespace

// Most keys of most dictionaries are ASCII, and for them the system's
// tables would give the same answer at many times the cost.
std::u16string FoldCase(const std::u16string& word) {
    if (!IsAscii(word)) return system::FoldCase(word);
    std::u16string folded(word);
    std::transform(folded.begin(), folded.end(), folded.begin(), AsciiLower);
    return folded;
}

std::u16string FoldLoosely(const std::u16string& word) {
    if (!IsAscii(word)) {
        // Decomposing can bring back capitals (U+2122 is "TM"), hence the
        // second folding.
        return system::FoldCase(system::KeepBaseLettersAndDigits(system::FoldCase(word)));
    }
    std::u16string folded;
    folded.reserve(word.size());
    for (char16_t c : word) {
        if (IsAsciiLetterOrDigit(c)) folded += AsciiLower(c);
    }
    return folded;
}

std::string FoldCase(const std::string& utf8Word) { return Utf16ToUtf8(FoldCase(Utf8ToUtf16(utf8Word))); }

std::string FoldLoosely(const std::string& utf8Word) { return Utf16ToUtf8(FoldLoosely(Utf8ToUtf16(utf8Word))); }

}  // namespace lexstore::tools
