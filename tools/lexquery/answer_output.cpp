/*
 * Formats lexquery's answers as text for a person or, with json set, as one JSON object a line on
 * standard output. In text, errors, misses and notes of what a list left out go to standard error
 * so that standard output holds only answers; in JSON they go to standard output with everything
 * else. Every string put into JSON passes through JsonString. InfoPrinter is the one piece with
 * state: in JSON it gathers fields into m_object and prints them on Finish, and in text it prints
 * each field as it comes.
 */
#include "lexquery/answer_output.h"

#include "common/utf.h"
#include "format/file_check.h"
#include "lexstore.h"

#include <cstdio>

namespace lexquery {
namespace {

// Text of several lines under a field name: the lines after the first
// start at the column of the value.
std::string IndentedLines(const std::string& text) {
    std::string out;
    // 15 spaces is the width of "%-14s " in InfoPrinter::Text, 14 for the name and one space, so
    // continued lines start under the value.
    for (char c : text) out += c == '\n' ? std::string("\n") + std::string(15, ' ') : std::string(1, c);
    return out;
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    // The round trip through UTF-16 turns bytes that are not UTF-8 into U+FFFD; bytes of 0x80 and
    // up then pass through unchanged as UTF-8.
    for (unsigned char c : lexstore::tools::Utf16ToUtf8(lexstore::tools::Utf8ToUtf16(text))) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            // Six characters and the terminating zero fit in the 8-byte buffer.
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

const char* MatchName(uint32_t match) {
    switch (match) {
    case LEXSTORE_MATCH_EXACT: return "exact";
    case LEXSTORE_MATCH_IGNORING_CASE: return "ignoring-case";
    case LEXSTORE_MATCH_NEAREST: return "nearest";
    default: return "unknown";
    }
}

void Complain(bool json, const std::string& message) {
    if (json) {
        std::printf("{\"error\":%s}\n", JsonString(message).c_str());
    } else {
        std::fprintf(stderr, "lexquery: %s\n", message.c_str());
    }
}

void PrintDictionaryHeading(bool json, const std::string& title, const std::string& file) {
    if (json) {
        std::printf("{\"dictionary\":%s,\"file\":%s}\n", JsonString(title).c_str(), JsonString(file).c_str());
    } else {
        std::printf("From %s:\n", title.c_str());
    }
}

void PrintKey(bool json, uint32_t index, const std::string& key) {
    if (json) {
        std::printf("{\"index\":%u,\"key\":%s}\n", index, JsonString(key).c_str());
    } else {
        std::printf("%s\n", key.c_str());
    }
}

void PrintListedKey(bool json, uint32_t index, const std::string& key) {
    if (json) {
        std::printf("{\"index\":%u,\"key\":%s}\n", index, JsonString(key).c_str());
    } else {
        std::printf("%u\t%s\n", index, key.c_str());
    }
}

void PrintEntry(bool json, uint32_t index, const std::string& key, uint32_t tag, const std::string& text,
                const char* match) {
    if (json) {
        // With no match the field is left out entirely instead of being written as null.
        const std::string matched = match != nullptr ? std::string(",\"match\":\"") + match + "\"" : "";
        std::printf("{\"index\":%u,\"key\":%s,\"tag\":%u,\"text\":%s%s}\n", index, JsonString(key).c_str(), tag,
                    JsonString(text).c_str(), matched.c_str());
    } else {
        std::printf("%s  [entry %u, tag %u]\n%s\n", key.c_str(), index, tag, text.c_str());
    }
}

void PrintFound(bool json, const std::string& word, uint32_t index, uint32_t match, const std::string& found) {
    if (json) {
        std::printf("{\"query\":%s,\"index\":%u,\"match\":\"%s\",\"key\":%s}\n", JsonString(word).c_str(), index,
                    MatchName(match), JsonString(found).c_str());
    } else {
        std::printf("%u\t%s\t%s\n", index, MatchName(match), found.c_str());
    }
}

void PrintRange(bool json, const std::string& query, uint32_t index, const std::string& start,
                const std::string& text) {
    if (json) {
        std::printf("{\"query\":%s,\"index\":%u,\"start\":%s,\"text\":%s}\n", JsonString(query).c_str(), index,
                    JsonString(start).c_str(), JsonString(text).c_str());
    } else {
        std::printf("%u\t%s\t%s\n", index, start.c_str(), text.c_str());
    }
}

void PrintMiss(bool json, const std::string& word, const std::vector<std::string>& suggestions, size_t more) {
    if (json) {
        std::string list;
        for (const std::string& suggestion : suggestions) list += (list.empty() ? "" : ",") + JsonString(suggestion);
        const std::string moreField = more > 0 ? ",\"more\":" + std::to_string(more) : "";
        std::printf("{\"query\":%s,\"found\":false,\"suggestions\":[%s]%s}\n", JsonString(word).c_str(), list.c_str(),
                    moreField.c_str());
    } else {
        std::string text = "lexquery: no entry for \"" + word + "\"";
        // e.g. "lexquery: no entry for "cat"; similar: bat, cap".
        for (size_t i = 0; i < suggestions.size(); ++i) text += (i == 0 ? "; similar: " : ", ") + suggestions[i];
        std::fprintf(stderr, "%s\n", text.c_str());
        // json is false in this branch, so NoteMore prints its text line to standard error.
        NoteMore(json, more);
    }
}

void NoteMore(bool json, size_t more) {
    // Nothing is printed when more is 0; text goes to standard error and JSON to standard output
    // as an object of its own.
    if (more > 0 && !json) std::fprintf(stderr, "lexquery: \u2026 and %zu more (--all lists them)\n", more);
    if (more > 0 && json) std::printf("{\"more\":%zu}\n", more);
}

void NoteFoundAs(const std::string& word, const std::string& found, const char* how) {
    std::fprintf(stderr, "lexquery: \"%s\" found as \"%s\", %s\n", word.c_str(), found.c_str(), how);
}

void InfoPrinter::Number(const char* name, uint32_t value) {
    if (m_json) {
        // Only Number opens the object with "{", and Text always adds a leading comma, so the
        // first field given must be a Number.
        m_object += (m_object.empty() ? "{" : ",") + JsonString(name) + ":" + std::to_string(value);
    } else {
        // e.g. 255 prints as the name padded to 14 columns, then "0x000000FF (255)".
        std::printf("%-14s 0x%08X (%u)\n", name, value, value);
    }
}

void InfoPrinter::Text(const char* name, const std::string& text) {
    // Empty text is left out in both modes.
    if (text.empty()) return;
    if (m_json) {
        m_object += "," + JsonString(name) + ":" + JsonString(text);
    } else {
        std::printf("%-14s %s\n", name, IndentedLines(text).c_str());
    }
}

void InfoPrinter::Finish() {
    // Text mode has printed every field already, so nothing remains to print.
    if (m_json) std::printf("%s}\n", m_object.c_str());
}

void PrintCheck(bool json, const std::string& file, const lexstore::FileCheck& check) {
    if (json) {
        // A passed check carries its summary and a failed one its problem, never both.
        std::printf("{\"file\":%s,\"ok\":%s,%s}\n", JsonString(file).c_str(), check.Passed() ? "true" : "false",
                    (check.Passed() ? "\"summary\":" + JsonString(check.summary)
                                    : "\"problem\":" + JsonString(check.problem))
                        .c_str());
    } else if (check.Passed()) {
        std::printf("%s: ok: %s\n", file.c_str(), check.summary.c_str());
    } else {
        // In text, failure goes to standard error while success goes to standard output.
        std::fprintf(stderr, "lexquery: %s: %s\n", file.c_str(), check.problem.c_str());
    }
}

}  // namespace lexquery
