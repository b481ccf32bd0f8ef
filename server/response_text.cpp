/*
 * Formats DICT text bodies and quoted words. AppendTextBody splits the text into lines, drops CR
 * LF and trailing newlines, and hands each line to AppendLine. AppendLine cuts long lines,
 * dot-stuffs each piece, and ends it with CR LF.
 */
#include "server/response_text.h"

namespace lexd {
namespace {

// Room for the leading '.' of a stuffed line and the CR LF.
constexpr size_t kMaxTextOctets = kMaxLineOctets - 3;

// Each piece is checked for a leading '.' on its own, so a continuation piece that begins with '.'
// is stuffed too.
void AppendLine(std::string& out, const std::string& line) {
    size_t start = 0;
    // do-while: an empty line still produces one bare CR LF.
    do {
        size_t length = line.size() - start;
        if (length > kMaxTextOctets) {
            length = kMaxTextOctets;
            // Not inside a UTF-8 sequence: back up over continuation bytes.
            while (length > 1 && (static_cast<unsigned char>(line[start + length]) & 0xC0) == 0x80) --length;
        }
        if (line[start] == '.' && length > 0) out += '.';
        out.append(line, start, length);
        out += "\r\n";
        start += length;
    } while (start < line.size());
}

}  // namespace

void AppendTextBody(std::string& out, const std::string& text) {
    size_t start = 0;
    std::string body = text;
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
    // <= makes the text after the last '\n' a line of its own. "a\r\nb" gives the lines "a" and
    // "b".
    while (start <= body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        std::string line = body.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        AppendLine(out, line);
        start = end + 1;
    }
    out += ".\r\n";
}

std::string Quoted(const std::string& word) {
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace lexd
