// UTF-16 text between the engine's char16_t strings and the wide-character
// Windows calls, which use the same units.
#pragma once

#include <string>

namespace lexsetup {

// Paths, registry values and patterns are bounded by this many units,
// terminator included.
constexpr unsigned kPathUnits = 260;

inline const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
inline std::u16string FromWide(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }

}  // namespace lexsetup
