// Word folding: the ASCII fast path and the UTF-8 forms; the rest of the
// Unicode tables come from the system (word_folding_system.h).
#include "word_folding.h"

#include "utf.h"
#include "word_folding_system.h"

namespace lexstore::tools {
namespace {

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool IsAsciiLetterOrDigit(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The ASCII forms, in one pass over the word, written at caseOut and
// looseOut (each with room for the word); false at the word's first unit
// beyond ASCII. *looseLength is the loose form's length.
bool FoldAscii(std::u16string_view word, char16_t* caseOut, char16_t* looseOut, size_t* looseLength) {
    char16_t* looseAt = looseOut;
    for (char16_t c : word) {
        if (c >= 0x80) return false;
        const char16_t lower = AsciiLower(c);
        *caseOut++ = lower;
        *looseAt = lower;
        looseAt += IsAsciiLetterOrDigit(c) ? 1 : 0;
    }
    *looseLength = static_cast<size_t>(looseAt - looseOut);
    return true;
}

std::u16string SystemFoldLoosely(const std::u16string& word) {
    // Decomposing can bring back capitals (U+2122 is "TM"), hence the
    // second folding.
    return system::FoldCase(system::KeepBaseLettersAndDigits(system::FoldCase(word)));
}

}  // namespace

// Most keys of most dictionaries are ASCII, and for them the system's
// tables would give the same answer at many times the cost.
FoldedForms FoldBoth(std::u16string_view word, std::u16string* caseRoom, std::u16string* looseRoom) {
    // Only ever grown: a call that shrinks a string costs more than the fold.
    if (caseRoom->size() < word.size()) caseRoom->resize(word.size());
    if (looseRoom->size() < word.size()) looseRoom->resize(word.size());
    size_t looseLength = 0;
    if (FoldAscii(word, caseRoom->data(), looseRoom->data(), &looseLength)) {
        return {std::u16string_view(caseRoom->data(), word.size()), std::u16string_view(looseRoom->data(), looseLength)};
    }
    *caseRoom = system::FoldCase(std::u16string(word));
    *looseRoom = SystemFoldLoosely(*caseRoom);
    return {*caseRoom, *looseRoom};
}

std::u16string FoldCase(const std::u16string& word) {
    std::u16string caseRoom, looseRoom;
    return std::u16string(FoldBoth(word, &caseRoom, &looseRoom).caseFolded);
}

std::u16string FoldLoosely(const std::u16string& word) {
    std::u16string caseRoom, looseRoom;
    return std::u16string(FoldBoth(word, &caseRoom, &looseRoom).loose);
}

std::string FoldCase(const std::string& utf8Word) { return Utf16ToUtf8(FoldCase(Utf8ToUtf16(utf8Word))); }

std::string FoldLoosely(const std::string& utf8Word) { return Utf16ToUtf8(FoldLoosely(Utf8ToUtf16(utf8Word))); }

}  // namespace lexstore::tools
