// Folding of words for lookups that forgive letter case, accents and
// punctuation, alike in every tool and the server.
#pragma once

#include <string>
#include <string_view>

namespace lexstore::tools {

// Full Unicode case folding: characters that fold to several are expanded,
// so "Straße", "STRASSE" and "strasse" all fold to "strasse", and a final
// sigma folds like any other ("ΛΟΓΟΣ" and "λογος" to "λογοσ").
std::u16string FoldCase(const std::u16string& word);
std::string FoldCase(const std::string& utf8Word);

// The loose form: case folded, compatibility forms and accented letters
// taken apart into their base letters and the diacritics dropped, and every
// character that is neither a letter nor a digit left out: punctuation,
// symbols and spaces alike. "Caf'e", "café" and "CAFE" all become "cafe";
// "ice-cream", "ice cream" and "icecream" become "icecream". Spaces go with
// the rest so that a phrase matches however its parts are joined. A word of
// punctuation alone folds to "", which callers must not take for a match.
std::u16string FoldLoosely(const std::u16string& word);
std::string FoldLoosely(const std::string& utf8Word);

// Both forms at once, for callers that fold many words in a row: an ASCII
// word takes one pass and, once the rooms have grown to fit, no
// allocation. The forms are written into *caseRoom and *looseRoom and
// stay valid until they are written again.
struct FoldedForms {
    std::u16string_view caseFolded;
    std::u16string_view loose;
};
FoldedForms FoldBoth(std::u16string_view word, std::u16string* caseRoom, std::u16string* looseRoom);

}  // namespace lexstore::tools
