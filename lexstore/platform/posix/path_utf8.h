#pragma once

#include <string>

namespace lexstore::platform {

// File system paths are UTF-16 in the engines and UTF-8 on Linux.
std::string PathToUtf8(const char16_t* path);

}  // namespace lexstore::platform
