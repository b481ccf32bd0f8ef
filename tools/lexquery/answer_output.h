// How lexquery prints its answers: text for a person, or one JSON object a
// line with --json, errors included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lexstore {
struct FileCheck;
}

namespace lexquery {

// How answers are printed: as JSON or text, and how many of a list (0: all).
struct Output {
    bool json = false;
    uint32_t limit = 10;
};

// A JSON string of UTF-8 text; bytes that are not UTF-8 become U+FFFD, so
// the output stays valid JSON whatever the input held.
std::string JsonString(const std::string& text);

// The name of a Find match in the answers: "exact", "ignoring-case", "nearest".
const char* MatchName(uint32_t match);

// Reports an error: a JSON object on standard output, else a line on
// standard error.
void Complain(bool json, const std::string& message);

// The heading of one dictionary's answers when several answer.
void PrintDictionaryHeading(bool json, const std::string& title, const std::string& file);

// The key of one entry, as the key command gives it.
void PrintKey(bool json, uint32_t index, const std::string& key);
// One key of a list: its index and the key.
void PrintListedKey(bool json, uint32_t index, const std::string& key);
// An entry; match is named in JSON when the entry was looked up by a word.
void PrintEntry(bool json, uint32_t index, const std::string& key, uint32_t tag, const std::string& text,
                const char* match);
// The entry find settled on for word.
void PrintFound(bool json, const std::string& word, uint32_t index, uint32_t match, const std::string& found);
// The range an address lies in: where it starts and its entry's text.
void PrintRange(bool json, const std::string& query, uint32_t index, const std::string& start,
                const std::string& text);

// A word with no entry: the suggestions shown, and how many more there were.
void PrintMiss(bool json, const std::string& word, const std::vector<std::string>& suggestions, size_t more);
// The line that stands for what a list leaves out (on standard error in
// text, so that standard output holds only keys).
void NoteMore(bool json, size_t more);
// Says on standard error that word was found as the key found, and how
// the two differ; text output only.
void NoteFoundAs(const std::string& word, const std::string& found, const char* how);

// The info command's answer, printed a field at a time as it is read.
class InfoPrinter {
public:
    explicit InfoPrinter(bool json) : m_json(json) {}
    void Number(const char* name, uint32_t value);
    // A text field; empty ones are left out.
    void Text(const char* name, const std::string& text);
    void Finish();

private:
    bool m_json;
    std::string m_object;
};

// The verdict of verify on file.
void PrintCheck(bool json, const std::string& file, const lexstore::FileCheck& check);

}  // namespace lexquery
