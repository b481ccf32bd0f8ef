// Word folding: the fast path for Latin words and the UTF-8 forms; the
// Unicode tables come from the system (word_folding_system.h).
#include "common/word_folding.h"

#include "common/utf.h"
#include "common/word_folding_system.h"

#include <cstdint>
#include <vector>

namespace lexstore::tools {
namespace {

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool IsAsciiLetterOrDigit(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

std::u16string SystemFoldLoosely(const std::u16string& word) {
    // Decomposing can bring back capitals (U+2122 is "TM"), hence the
    // second folding.
    return system::FoldCase(system::KeepBaseLettersAndDigits(system::FoldCase(word)));
}

// Up to the end of the Latin blocks a word folds unit by unit: a unit's
// forms do not depend on its neighbours (the combining marks that
// decomposing would put in order are all dropped). Their forms are taken
// from the system's functions once, so they are the system's answers, and
// most keys of European dictionaries then fold without a call or an
// allocation.
constexpr char16_t kTabledEnd = 0x250;
// The most units a unit there folds to (U+00DF to "ss", U+01C4 to "dz").
constexpr size_t kMostUnits = 3;

struct UnitForms {
    uint8_t caseLength;
    uint8_t looseLength;
    char16_t caseFolded[kMostUnits];
    char16_t loose[kMostUnits];
};

const UnitForms* TabledForms() {
    static const std::vector<UnitForms> table = [] {
        std::vector<UnitForms> forms(kTabledEnd - 0x80);
        for (char16_t unit = 0x80; unit < kTabledEnd; ++unit) {
            const std::u16string caseFolded = system::FoldCase(std::u16string(1, unit));
            const std::u16string loose = SystemFoldLoosely(std::u16string(1, unit));
            UnitForms& entry = forms[unit - 0x80];
            // A unit that folds to more is left to the whole-word path.
            if (caseFolded.size() > kMostUnits || loose.size() > kMostUnits) {
                entry.caseLength = kMostUnits + 1;
                continue;
            }
            entry.caseLength = static_cast<uint8_t>(caseFolded.size());
            entry.looseLength = static_cast<uint8_t>(loose.size());
            caseFolded.copy(entry.caseFolded, caseFolded.size());
            loose.copy(entry.loose, loose.size());
        }
        return forms;
    }();
    return table.data();
}

// Both forms, in one pass over the word, written at caseOut and looseOut
// (each with room for kMostUnits units per unit of the word); false at the
// word's first unit beyond the table. The lengths of the forms come back.
bool FoldTabled(std::u16string_view word, char16_t* caseOut, char16_t* looseOut, size_t* caseLength,
                size_t* looseLength) {
    const UnitForms* tabled = nullptr;
    char16_t* caseAt = caseOut;
    char16_t* looseAt = looseOut;
    for (char16_t c : word) {
        if (c < 0x80) {
            const char16_t lower = AsciiLower(c);
            *caseAt++ = lower;
            *looseAt = lower;
            looseAt += IsAsciiLetterOrDigit(c) ? 1 : 0;
            continue;
        }
        if (c >= kTabledEnd) return false;
        if (tabled == nullptr) tabled = TabledForms();
        const UnitForms& forms = tabled[c - 0x80];
        if (forms.caseLength > kMostUnits) return false;
        for (size_t i = 0; i < forms.caseLength; ++i) *caseAt++ = forms.caseFolded[i];
        for (size_t i = 0; i < forms.looseLength; ++i) *looseAt++ = forms.loose[i];
    }
    *caseLength = static_cast<size_t>(caseAt - caseOut);
    *looseLength = static_cast<size_t>(looseAt - looseOut);
    return true;
}

}  // namespace

// Most keys of most dictionaries are Latin, and for them the system's
// functions would give the same answer at many times the cost.
FoldedForms FoldBoth(std::u16string_view word, std::u16string* caseRoom, std::u16string* looseRoom) {
    // Only ever grown: a call that shrinks a string costs more than the fold.
    const size_t room = kMostUnits * word.size();
    if (caseRoom->size() < room) caseRoom->resize(room);
    if (looseRoom->size() < room) looseRoom->resize(room);
    size_t caseLength = 0, looseLength = 0;
    if (FoldTabled(word, caseRoom->data(), looseRoom->data(), &caseLength, &looseLength)) {
        return {std::u16string_view(caseRoom->data(), caseLength), std::u16string_view(looseRoom->data(), looseLength)};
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
