// How lexd compares words: the tools' folding (tools/common/word_folding.h),
// as code points. Case folding, so that "STRASSE" finds "straße" and "ÉTÉ"
// finds "été"; the loose form also drops accents, punctuation and spaces,
// for soundex. Matching goes through these two functions only.
#pragma once

#include <string>

namespace lexd {

// The case-folded code points of UTF-8 text (malformed bytes become U+FFFD).
std::u32string FoldCase(const std::string& utf8);
// FoldCase without diacritics, punctuation or spaces: "Ève" becomes "eve".
std::u32string FoldLoosely(const std::string& utf8);

}  // namespace lexd
