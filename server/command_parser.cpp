/*
 * Turns one received line into command words, checking it in a fixed order. A final CR is dropped,
 * then control bytes and invalid UTF-8 are rejected, and then words are split while quotes are
 * checked. Each problem returns at once with no words, and a line that yields no words reports
 * Empty.
 */
#include "server/command_parser.h"

#include "common/utf.h"

namespace lexd {

ParsedLine ParseCommandLine(const std::string& raw) {
    ParsedLine parsed;
    std::string line = raw;
    // Only one CR is dropped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (unsigned char c : line) {
        // A tab passes because it separates words, and DEL is rejected with the other control
        // bytes.
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            parsed.problem = LineProblem::ControlCharacter;
            return parsed;
        }
    }
    if (!lexstore::tools::IsValidUtf8(line)) {
        parsed.problem = LineProblem::NotUtf8;
        return parsed;
    }
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        // One word: runs of plain characters and quoted strings with no
        // space between them make one word, as a shell would take them.
        std::string word;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            const char c = line[i];
            if (c == '"' || c == '\'') {
                const char quote = c;
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    // A backslash as the very last byte is kept as it stands. Inside quotes, that
                    // leaves the quote open.
                    if (line[i] == '\\' && i + 1 < line.size()) {
                        word += line[i + 1];
                        i += 2;
                    } else if (line[i] == quote) {
                        ++i;
                        closed = true;
                        break;
                    } else {
                        word += line[i++];
                    }
                }
                if (!closed) {
                    parsed.problem = LineProblem::OpenQuote;
                    parsed.words.clear();
                    return parsed;
                }
            } else if (c == '\\' && i + 1 < line.size()) {
                word += line[i + 1];
                i += 2;
            } else {
                word += c;
                ++i;
            }
        }
        // a"b c"d makes the single word ab cd, and "" pushes an empty word.
        parsed.words.push_back(word);
    }
    if (parsed.words.empty()) parsed.problem = LineProblem::Empty;
    return parsed;
}

}  // namespace lexd
