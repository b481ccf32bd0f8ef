#pragma once

#include <filesystem>
#include <string>

namespace lexstore::tools {

// Conversions between the terminal's UTF-8 and the library's UTF-16.
// Malformed input becomes U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);
// Whether text is UTF-8 that the conversion keeps as it is.
bool IsValidUtf8(const std::string& text);

// A file system path from UTF-8 text, also on Windows, whose narrow paths
// are in the ANSI code page.
std::filesystem::path PathFromUtf8(const std::string& text);

}  // namespace lexstore::tools
