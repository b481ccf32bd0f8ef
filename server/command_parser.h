// Splits one line of a DICT client into its command words: atoms separated
// by spaces and tabs, strings in double or single quotes, a backslash taking
// the next character as it is.
#pragma once

#include <string>
#include <vector>

namespace lexd {

enum class LineProblem {
    None,
    Empty,            // nothing but spaces
    ControlCharacter, // a NUL or another control byte other than a tab
    NotUtf8,          // bytes that are not UTF-8
    OpenQuote,        // a quoted string not closed on the line
};

struct ParsedLine {
    LineProblem problem = LineProblem::None;
    std::vector<std::string> words;
};

// line comes without its CR LF (a lone CR at its end is dropped as well).
ParsedLine ParseCommandLine(const std::string& line);

}  // namespace lexd
