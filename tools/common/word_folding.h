// Folding of words for lookups that forgive letter case, accents and
// punctuation, alike in every tool and the server.
#pragma once

#include <string>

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

}  // namespace lexstore::tools
