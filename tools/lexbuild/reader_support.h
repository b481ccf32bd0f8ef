// What the readers of line-based inputs share: reading the file whole and
// refusing one of another kind, and the shape of their messages.
#pragma once

#include "lexbuild/source_readers.h"

#include <string>
#include <string_view>

namespace lexbuild {

// "path:line: what", the message of one bad line.
std::string AtLine(const std::string& path, size_t line, std::string_view what);

// text in double quotes, as messages show what was read.
std::string Quoted(std::string_view text);

// Records a problem with the input as a whole; always false, for the
// reader to return.
bool FailWhole(InputErrors* errors, std::string message);

// Reads path and refuses, with one message, a file of another kind.
bool ReadText(const std::string& path, std::string* data, InputErrors* errors);

}  // namespace lexbuild
