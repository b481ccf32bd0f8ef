// The lines of a text file, as the readers of line-based inputs walk them.
#pragma once

#include <cstddef>
#include <string_view>

namespace lexbuild {

// Calls visit(lineNumber, line) for every non-empty line, without its line
// break and one trailing CR. Line numbers count every line, empty ones too,
// so that messages point where an editor does. Stops at the first false.
template <typename Visit>
bool ForEachLine(std::string_view text, Visit visit) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        if (!visit(lineNumber, line)) return false;
    }
    return true;
}

}  // namespace lexbuild
