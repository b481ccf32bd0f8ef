// How lexd compares words: Unicode case folding, so that "STRASSE" finds
// "straße" and "ÉTÉ" finds "été"; the loose form also drops accents, for
// soundex. Matching goes through these two functions only.
#pragma once

#include <string>

namespace lexd {

// The case-folded code points of UTF-8 text (malformed bytes become U+FFFD).
std::u32string FoldCase(const std::string& utf8);
// FoldCase without combining marks after canonical decomposition: "Ève"
// becomes "eve".
std::u32string FoldLoosely(const std::string& utf8);

}  // namespace lexd
