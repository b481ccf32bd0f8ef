// The system's Unicode tables behind word folding: ICU on Linux, the
// national-language functions on Windows.
#pragma once

#include <string>

namespace lexstore::tools::system {

// Full case folding of any UTF-16 text.
std::u16string FoldCase(const std::u16string& text);

// text decomposed into base characters (compatibility decomposition), then
// only its letters and decimal digits: diacritics, punctuation, symbols and
// spaces are dropped.
std::u16string KeepBaseLettersAndDigits(const std::u16string& text);

}  // namespace lexstore::tools::system
