// The backslash escapes of the tools' text input: \n, \t and \\.
#pragma once

#include <string>
#include <string_view>

namespace lexstore::tools {

// Replaces each escape in text with the character it stands for. False,
// with what saying why, for a lone backslash at the end or a backslash
// before any other character.
bool Unescape(std::string_view text, std::string* out, std::string* what);

// The text whose Unescape is text: newlines, tabs and backslashes escaped.
std::string Escape(std::string_view text);

}  // namespace lexstore::tools
