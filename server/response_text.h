// The pieces of a DICT answer: text bodies with their dot-stuffing and the
// line limit, and quoted words.
#pragma once

#include <string>

namespace lexd {

// The longest line the protocol allows, CR LF included.
constexpr size_t kMaxLineOctets = 1024;

// Appends text as a text body: each line ended by CR LF, a line that starts
// with '.' given a second one, a line too long for the protocol split (at a
// character's boundary), and the body closed by a line holding ".".
void AppendTextBody(std::string& out, const std::string& text);

// A word in double quotes, with '"' and '\' escaped by a backslash.
std::string Quoted(const std::string& word);

}  // namespace lexd
