// lexquery: a command-line host of lexstore. It loads the library at run
// time, as the dictionary application does, and answers queries on one file
// or several.
#include "lexstore.h"
#include "library_loader.h"
#include "command_line.h"
#include "console_input.h"
#include "dictionary_description.h"
#include "dictionary_files.h"
#include "folded_lookup.h"
#include "numbers.h"
#include "options.h"
#include "utf.h"
#include "whole_file_check.h"
#include "word_folding.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>


namespace lexquery {
namespace {

using lexstore::host::LibraryLoader;
using lexstore::tools::DictionaryDescription;
using lexstore::tools::FoldedSearch;
using lexstore::tools::FoldRule;
using lexstore::tools::Utf16ToUtf8;
using lexstore::tools::SplitFields;
using lexstore::tools::Utf8ToUtf16;

const lexstore::tools::Option kOptions[] = {
    {"--json", nullptr, nullptr, "one JSON object a line instead of text, errors included"},
    {"--limit", nullptr, "N", "at most N (10) suggestions, wildcard or similar keys;\nthe rest are counted"},
    {"--all", nullptr, nullptr, "all of them"},
    {"--version", nullptr, nullptr, "the version of lexquery"},
    {"--help", "-h", nullptr, "this text"},
};

const char kUsageHead[] =
    "Usage: lexquery [OPTIONS] FILE... WORD...\n"
    "   or: lexquery [OPTIONS] FILE... COMMAND [ARGUMENTS]\n"
    "   or: lexquery [OPTIONS] FILE...\n"
    "\n"
    "Loads lexstore and opens each FILE read-only through a store object; a\n"
    "folder stands for the dictionaries in it. The arguments after the first\n"
    "that name existing files or folders are dictionaries too. With several,\n"
    "each dictionary's answer is headed \"From TITLE:\", the title it gives\n"
    "itself or its file name.\n"
    "\n"
    "With words that are not a command, prints the entry of those words. When\n"
    "there is none, looks again ignoring case (all of Unicode), then ignoring\n"
    "accents, punctuation and spaces as well, and says which rule matched;\n"
    "failing that, says so, suggests the nearest keys (fewest edits first) and\n"
    "exits with 1. Words after -- are looked up whatever they spell:\n"
    "lexquery FILE -- info. With a command, answers it. With neither, reads\n"
    "commands from standard input, one a line (with a prompt on a terminal;\n"
    "help lists them, quit ends).\n"
    "\n"
    "Commands:\n"
    "  info                          what the store reports about the file, with\n"
    "                                the dictionary's title, address and description\n"
    "  find WORD                     the entry of WORD, or the nearest one\n"
    "  key INDEX                     the key of an entry\n"
    "  entry INDEX                   the key, tag and text of an entry\n"
    "  neighbours INDEX [-1|1] [N]   up to N (10) entries before or after INDEX\n"
    "  wildcard PATTERN [START [-1|1] [N]]\n"
    "                                keys matching PATTERN (* and ?); with START,\n"
    "                                one page of up to N (10) from there\n"
    "  similar WORD [START [-1|1] [N]]\n"
    "                                keys equal to WORD up to case, or one edit away\n"
    "  verify                        checks the whole file, without the library:\n"
    "                                a dictionary's header, blocks, tables, key\n"
    "                                order and index tree; a store's index and\n"
    "                                that its records' data lie in the data file\n"
    "                                (after an interrupted flush: the index the next\n"
    "                                writable open settles on, which it names);\n"
    "                                names the first place that fails (exit 1)\n"
    "Without START, wildcard and similar list up to --limit keys and count the\n"
    "rest; when nothing matches they say so and exit with 1.\n"
    "On standard input, an argument with spaces is quoted: wildcard \"hacker *\".\n"
    "\n"
    "Options (anywhere on the line; -- ends them):\n";

const char kUsageTail[] =
    "\n"
    "The library is the file LEXSTORE_LIBRARY names, else the one beside\n"
    "lexquery, else the one the system finds (LD_LIBRARY_PATH, PATH).\n";

const char kCommandsHelp[] =
    "info | find WORD | key INDEX | entry INDEX | neighbours INDEX [-1|1] [N]\n"
    "wildcard PATTERN [START [-1|1] [N]] | similar WORD [START [-1|1] [N]]\n"
    "WORD... alone prints its entry; quote arguments with spaces; quit ends\n"
    "(verify is run as lexquery FILE verify)\n";

// A JSON string of UTF-8 text; bytes that are not UTF-8 become U+FFFD, so
// the output stays valid JSON whatever the input held.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : Utf16ToUtf8(Utf8ToUtf16(text))) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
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

// What GetVersion reports for an IP-address dictionary.
constexpr uint32_t kIpDictionaryVersion = 0x00000101;

bool ParseIndex(const std::string& text, uint32_t* value) {
    return lexstore::tools::ReadNumber(text, value) == lexstore::tools::NumberRead::Ok;
}

// A direction or a count, which may be negative.
bool ParseSigned(const std::string& text, int32_t* value) {
    return lexstore::tools::ReadNumber(text, value) == lexstore::tools::NumberRead::Ok;
}

// How answers are printed: as JSON or text, and how many of a list (0: all).
struct Output {
    bool json = false;
    uint32_t limit = 10;
};

// The indexes a search pages through with FindWildcard or FindSimilar.
using PagedSearch = int32_t (ILexStore::*)(const lex_char*, uint32_t, int32_t, int32_t*, uint32_t*);

// The key as the file holds it.
bool ReadStoredKey(ILexStore& store, uint32_t index, std::u16string* key) {
    lex_char* buffer = nullptr;
    if (store.GetKey(index, &buffer) != 0 || buffer == nullptr) return false;
    key->assign(reinterpret_cast<const char16_t*>(buffer));
    store.FreeBuffer(buffer);
    return true;
}

class Session {
public:
    Session(ILexStore& store, const std::string& file, const Output& output)
        : m_store(store), m_file(file), m_json(output.json), m_limit(output.limit),
          m_folded(file, EntryCount(), [&store](uint32_t index, std::u16string* key) {
              return ReadStoredKey(store, index, key);
          }) {
        uint32_t version = 0;
        m_ipAddresses = m_store.GetVersion(&version) == 0 && version == kIpDictionaryVersion;
    }

    // The dictionary's own title, else its file name.
    std::string Title() {
        const std::optional<DictionaryDescription> description = Description();
        return description && !description->title.empty() ? description->title : FileName(m_file);
    }

    const std::string& File() const { return m_file; }

    // Runs one command, or looks up words that are not one (and all words
    // that came after --); false when it failed or found nothing.
    bool Run(const std::vector<std::string>& words, bool headword = false) {
        if (words.empty()) return true;
        const std::string& command = words[0];
        // A command word that needs arguments and has none is a headword.
        const bool bare = words.size() == 1 && command != "info" && command != "verify";
        if (headword || !IsCommand(command) || bare) return Lookup(JoinWords(words.begin(), words.end()));
        uint32_t index = 0;
        if (command == "info" && words.size() == 1) return Info();
        if (command == "find" && words.size() >= 2) return Find(JoinWords(words.begin() + 1, words.end()));
        if (command == "key" && words.size() == 2 && ParseIndex(words[1], &index)) return Key(index);
        if (command == "entry" && words.size() == 2 && ParseIndex(words[1], &index)) return Entry(index);
        int32_t direction = 1, count = 10;
        if (command == "neighbours" && words.size() >= 2 && words.size() <= 4 && ParseIndex(words[1], &index) &&
            (words.size() < 3 || ParseSigned(words[2], &direction)) &&
            (words.size() < 4 || ParseSigned(words[3], &count))) {
            return Neighbours(index, direction, count);
        }
        const PagedSearch search = command == "similar" ? &ILexStore::FindSimilar : &ILexStore::FindWildcard;
        if ((command == "wildcard" || command == "similar") && words.size() == 2) return ListAll(search, words[1]);
        if ((command == "wildcard" || command == "similar") && words.size() >= 3 && words.size() <= 5) {
            uint32_t start = 0;
            if (words.size() >= 3 && !ParseIndex(words[2], &start)) return Fail("bad start: " + words[2]);
            if ((words.size() < 4 || ParseSigned(words[3], &direction)) &&
                (words.size() < 5 || ParseSigned(words[4], &count))) {
                return Search(search, words[1], start, direction, count);
            }
        }
        if (command == "verify") return Fail("verify checks a file on its own: lexquery FILE verify");
        return Fail("unknown command or bad arguments: " + command + " (lexquery --help lists them)");
    }

    static bool IsCommand(const std::string& word) {
        for (const char* command : {"info", "find", "key", "entry", "neighbours", "wildcard", "similar", "verify"}) {
            if (word == command) return true;
        }
        return false;
    }

private:
    static std::string JoinWords(std::vector<std::string>::const_iterator first,
                                 std::vector<std::string>::const_iterator last) {
        std::string joined;
        for (auto word = first; word != last; ++word) joined += (joined.empty() ? "" : " ") + *word;
        return joined;
    }

    // Finds the entry of word: exact, or differing in case only (which it
    // says). Otherwise the keys equal to it under folding, saying which rule
    // matched; failing that a miss, with the nearest keys.
    bool Lookup(const std::string& word) {
        std::u16string key = Utf8ToUtf16(word);
        key.resize(std::max<size_t>(key.size(), 16), u'\0');  // IP dictionaries rewrite the key
        uint32_t index = 0, match = 0;
        const int32_t result = m_store.Find(reinterpret_cast<lex_char*>(key.data()), &index, &match);
        if (result == 0 && match != LEXSTORE_MATCH_NEAREST) {
            if (match == LEXSTORE_MATCH_IGNORING_CASE) NoteFoundAs(word, index, "which differs in case only");
            bool ok = Entry(index, MatchName(match));
            // Only beside a key in another case: a word found as it stands
            // ends there, which keeps batches of lookups fast.
            if (match == LEXSTORE_MATCH_IGNORING_CASE && !m_ipAddresses) {
                for (uint32_t alike : LooselyAlike(word)) {
                    NoteFoundAs(word, alike, kLooseNote);
                    ok = Entry(alike, "loose") && ok;
                }
            }
            return ok;
        }
        // A compiled dictionary always names a nearest entry; only an
        // address outside every range has none.
        if (m_ipAddresses) return Miss(word, {});
        if (result != 0) return Damaged();
        bool unreadable = false;
        const FoldedSearch folded = m_folded.Search(Utf8ToUtf16(word), &unreadable);
        if (folded.rule != FoldRule::None) {
            const bool loose = folded.rule == FoldRule::Loose;
            bool ok = true;
            for (uint32_t found : folded.matches) {
                NoteFoundAs(word, found, loose ? kLooseNote : "which differs in case only");
                ok = Entry(found, loose ? "loose" : "ignoring-case") && ok;
            }
            return ok;
        }
        if (unreadable) return Damaged();
        return Miss(word, folded.suggestions);
    }

    static constexpr const char* kLooseNote = "which differs in case, accents or punctuation only";

    // Beside a key found in another case, the keys of the same first letter
    // that differ from the word in accents or punctuation too.
    std::vector<uint32_t> LooselyAlike(const std::string& word) {
        std::u16string lead = Utf8ToUtf16(word).substr(0, 1);
        lead.resize(16, u'\0');
        uint32_t first = 0, match = 0;
        if (m_store.Find(reinterpret_cast<lex_char*>(lead.data()), &first, &match) != 0) return {};
        return m_folded.LooselyAlike(Utf8ToUtf16(word), first);
    }

    void NoteFoundAs(const std::string& word, uint32_t index, const char* how) {
        if (m_json) return;
        std::string found;
        ReadKey(index, &found);
        std::fprintf(stderr, "lexquery: \"%s\" found as \"%s\", %s\n", word.c_str(), found.c_str(), how);
    }

    bool Miss(const std::string& word, const std::vector<uint32_t>& near) {
        const size_t shown = Shown(near.size());
        std::vector<std::string> suggestions;
        for (size_t i = 0; i < shown; ++i) {
            std::string suggestion;
            if (ReadKey(near[i], &suggestion)) suggestions.push_back(suggestion);
        }
        if (m_json) {
            std::string list;
            for (const std::string& suggestion : suggestions) list += (list.empty() ? "" : ",") + JsonString(suggestion);
            const std::string more = shown < near.size() ? ",\"more\":" + std::to_string(near.size() - shown) : "";
            std::printf("{\"query\":%s,\"found\":false,\"suggestions\":[%s]%s}\n", JsonString(word).c_str(),
                        list.c_str(), more.c_str());
        } else {
            std::string text = "lexquery: no entry for \"" + word + "\"";
            for (size_t i = 0; i < suggestions.size(); ++i) text += (i == 0 ? "; similar: " : ", ") + suggestions[i];
            std::fprintf(stderr, "%s\n", text.c_str());
            NoteMore(near.size() - shown);
        }
        return false;
    }

    // How many of total a list shows.
    size_t Shown(size_t total) const { return m_limit == 0 ? total : std::min<size_t>(total, m_limit); }

    // The line that stands for what a list leaves out (on standard error, so
    // that standard output holds only keys).
    void NoteMore(size_t more) {
        if (more > 0 && !m_json) std::fprintf(stderr, "lexquery: \u2026 and %zu more (--all lists them)\n", more);
        if (more > 0 && m_json) std::printf("{\"more\":%zu}\n", more);
    }

    uint32_t EntryCount() {
        uint32_t count = 0;
        return m_store.GetEntryCount(&count) == 0 ? count : 0;
    }

    // A query that the file could not answer: where it is damaged.
    bool Damaged() { return Fail(DamageMessage(m_file)); }

    std::optional<DictionaryDescription> Description() {
        uint32_t size = 0;
        void* data = nullptr;
        if (m_store.GetUserDataSize(&size) != 0 || size == 0 || m_store.GetUserData(&data) != 0 || data == nullptr) {
            return std::nullopt;
        }
        auto description = lexstore::tools::DecodeDescription(std::string_view(static_cast<const char*>(data), size));
        m_store.FreeBuffer(data);
        return description;
    }

    bool Fail(const std::string& message) {
        if (m_json) {
            std::printf("{\"error\":%s}\n", JsonString(message).c_str());
        } else {
            std::fprintf(stderr, "lexquery: %s\n", message.c_str());
        }
        return false;
    }

    // The key as users write it: on an IP-address dictionary the range's
    // first address, dotted (the file keeps it as a decimal number).
    bool ReadKey(uint32_t index, std::string* key) {
        std::u16string units;
        if (!ReadKey16(index, &units)) return false;
        *key = Utf16ToUtf8(units);
        if (m_ipAddresses) *key = DottedAddress(*key);
        return true;
    }

    bool ReadKey16(uint32_t index, std::u16string* key) { return ReadStoredKey(m_store, index, key); }

    static std::string DottedAddress(const std::string& decimal) {
        uint32_t address = 0;
        if (!ParseIndex(decimal, &address)) return decimal;
        return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
               std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
    }

    // An entry's text (UTF-16LE in the file) and tag.
    bool ReadText(uint32_t index, std::string* text, uint32_t* tag) {
        uint32_t total = 0;
        void* buffer = nullptr;
        if (m_store.GetEntry(index, tag, &total, 0, 0, &buffer) != 0 || buffer == nullptr) return false;
        std::u16string units;
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        for (uint32_t i = 0; i + 1 < total; i += 2) units += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        m_store.FreeBuffer(buffer);
        while (!units.empty() && units.back() == u'\0') units.pop_back();
        *text = Utf16ToUtf8(units);
        return true;
    }

    bool Info() {
        using InfoCall = int32_t (ILexStore::*)(uint32_t*);
        const struct {
            const char* name;
            InfoCall call;
        } fields[] = {
            {"storeId", &ILexStore::GetStoreId},       {"version", &ILexStore::GetVersion},
            {"collationMode", &ILexStore::GetCollationMode}, {"extra", &ILexStore::GetExtra},
            {"entryCount", &ILexStore::GetEntryCount}, {"maxKeyLength", &ILexStore::GetMaxKeyLength},
            {"maxEntrySize", &ILexStore::GetMaxEntrySize}, {"userDataSize", &ILexStore::GetUserDataSize},
        };
        std::string json;
        for (const auto& field : fields) {
            uint32_t value = 0;
            if ((m_store.*field.call)(&value) != 0) return Fail(std::string("no ") + field.name + " to report");
            if (m_json) {
                json += (json.empty() ? "{" : ",") + JsonString(field.name) + ":" + std::to_string(value);
            } else {
                std::printf("%-14s 0x%08X (%u)\n", field.name, value, value);
            }
        }
        const std::optional<DictionaryDescription> description = Description();
        if (description) {
            const std::pair<const char*, const std::string*> texts[] = {
                {"title", &description->title}, {"url", &description->url}, {"description", &description->description}};
            for (const auto& [name, text] : texts) {
                if (text->empty()) continue;
                if (m_json) {
                    json += "," + JsonString(name) + ":" + JsonString(*text);
                } else {
                    std::printf("%-14s %s\n", name, IndentedLines(*text).c_str());
                }
            }
        }
        if (m_json) std::printf("%s}\n", json.c_str());
        return true;
    }

    // Text of several lines under a field name: the lines after the first
    // start at the column of the value.
    static std::string IndentedLines(const std::string& text) {
        std::string out;
        for (char c : text) out += c == '\n' ? std::string("\n") + std::string(15, ' ') : std::string(1, c);
        return out;
    }

    bool Find(const std::string& word) {
        std::u16string key = Utf8ToUtf16(word);
        key.resize(std::max<size_t>(key.size(), 16), u'\0');  // IP dictionaries rewrite the key
        uint32_t index = 0, match = 0;
        if (m_store.Find(reinterpret_cast<lex_char*>(key.data()), &index, &match) != 0) {
            return Fail("no answer for " + word);
        }
        std::string found;
        ReadKey(index, &found);
        if (m_ipAddresses) return ShowRange(word, index, found);
        if (m_json) {
            std::printf("{\"query\":%s,\"index\":%u,\"match\":\"%s\",\"key\":%s}\n", JsonString(word).c_str(), index,
                        MatchName(match), JsonString(found).c_str());
        } else {
            std::printf("%u\t%s\t%s\n", index, MatchName(match), found.c_str());
        }
        return true;
    }

    bool Key(uint32_t index) {
        std::string key;
        if (!ReadKey(index, &key)) return NoEntry(index);
        if (m_json) {
            std::printf("{\"index\":%u,\"key\":%s}\n", index, JsonString(key).c_str());
        } else {
            std::printf("%s\n", key.c_str());
        }
        return true;
    }

    // match is named in JSON output when the entry was looked up by a word.
    // The range an address lies in: where it starts and its entry's text
    // (with the address looked up written into it).
    bool ShowRange(const std::string& query, uint32_t index, const std::string& start) {
        std::string text;
        uint32_t tag = 0;
        if (!ReadText(index, &text, &tag)) return NoEntry(index);
        if (m_json) {
            std::printf("{\"query\":%s,\"index\":%u,\"start\":%s,\"text\":%s}\n", JsonString(query).c_str(), index,
                        JsonString(start).c_str(), JsonString(text).c_str());
        } else {
            std::printf("%u\t%s\t%s\n", index, start.c_str(), text.c_str());
        }
        return true;
    }

    // An entry that cannot be read: past the end, or in a damaged place.
    bool NoEntry(uint32_t index) {
        return index < EntryCount() ? Damaged() : Fail("no entry " + std::to_string(index));
    }

    bool Entry(uint32_t index, const char* match = nullptr) {
        std::string key;
        std::string utf8;
        uint32_t tag = 0;
        if (!ReadKey(index, &key) || !ReadText(index, &utf8, &tag)) return NoEntry(index);
        if (m_json) {
            const std::string matched = match != nullptr ? std::string(",\"match\":\"") + match + "\"" : "";
            std::printf("{\"index\":%u,\"key\":%s,\"tag\":%u,\"text\":%s%s}\n", index, JsonString(key).c_str(), tag,
                        JsonString(utf8).c_str(), matched.c_str());
        } else {
            std::printf("%s  [entry %u, tag %u]\n%s\n", key.c_str(), index, tag, utf8.c_str());
        }
        return true;
    }

    bool Neighbours(uint32_t index, int32_t direction, int32_t count) {
        if (count <= 0 || count > 10000) return Fail("the count must be between 1 and 10000");
        std::vector<uint32_t> indexes(static_cast<size_t>(count));
        if (m_store.GetNeighbours(index, direction, &count, indexes.data()) != 0) {
            return Fail("no neighbours of " + std::to_string(index));
        }
        return ListKeys(indexes, count);
    }

    // One page, as the engine gives it; an empty page is no failure, since
    // a caller paging on reaches one at the end.
    bool Search(PagedSearch search, const std::string& text, uint32_t start, int32_t direction, int32_t count) {
        if (count <= 0 || count > 10000) return Fail("the count must be between 1 and 10000");
        const std::u16string query = Utf8ToUtf16(text);
        std::vector<uint32_t> indexes(static_cast<size_t>(count));
        if ((m_store.*search)(reinterpret_cast<const lex_char*>(query.c_str()), start, direction, &count,
                              indexes.data()) != 0) {
            return Fail("no answer for " + text);
        }
        return ListKeys(indexes, count);
    }

    // Every key the search finds, from the first: up to the limit listed and
    // the rest counted. Finding none is a miss; a wildcard pattern then gets
    // a second try case-folded, since the engine ignores the case of A-Z
    // only.
    bool ListAll(PagedSearch search, const std::string& text) {
        std::vector<uint32_t> found;
        if (!SearchAll(search, text, &found)) return Fail("no answer for " + text);
        const bool wildcard = search == &ILexStore::FindWildcard;
        if (found.empty() && wildcard) {
            const std::string folded = lexstore::tools::FoldCase(text);
            if (folded != text && SearchAll(search, folded, &found) && !found.empty() && !m_json) {
                std::fprintf(stderr, "lexquery: \"%s\" matched as \"%s\", which differs in case only\n",
                             text.c_str(), folded.c_str());
            }
        }
        if (found.empty()) return Fail((wildcard ? "no keys match \"" : "no keys similar to \"") + text + "\"");
        const size_t shown = Shown(found.size());
        ListKeys(found, static_cast<int32_t>(shown));
        NoteMore(found.size() - shown);
        return true;
    }

    bool SearchAll(PagedSearch search, const std::string& text, std::vector<uint32_t>* found) {
        const std::u16string query = Utf8ToUtf16(text);
        constexpr int32_t kPage = 4096;
        std::vector<uint32_t> page(kPage);
        found->clear();
        uint32_t start = 0;
        for (;;) {
            int32_t count = kPage;
            if ((m_store.*search)(reinterpret_cast<const lex_char*>(query.c_str()), start, 1, &count, page.data()) !=
                0) {
                return false;
            }
            // Keys equal up to case come back whatever the start, so a page
            // that does not move on is the last.
            if (count == 0 || (!found->empty() && page[0] <= found->back())) return true;
            found->insert(found->end(), page.begin(), page.begin() + count);
            if (count < kPage) return true;
            start = found->back();
        }
    }

    bool ListKeys(const std::vector<uint32_t>& indexes, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            std::string key;
            ReadKey(indexes[static_cast<size_t>(i)], &key);
            if (m_json) {
                std::printf("{\"index\":%u,\"key\":%s}\n", indexes[static_cast<size_t>(i)], JsonString(key).c_str());
            } else {
                std::printf("%u\t%s\n", indexes[static_cast<size_t>(i)], key.c_str());
            }
        }
        return true;
    }

    ILexStore& m_store;
    std::string m_file;
    bool m_json;
    uint32_t m_limit;
    bool m_ipAddresses = false;
    FoldedLookup m_folded;
};

// Reports an error outside any command: as JSON when JSON was asked for.
void Complain(bool json, const std::string& message) {
    if (json) {
        std::printf("{\"error\":%s}\n", JsonString(message).c_str());
    } else {
        std::fprintf(stderr, "lexquery: %s\n", message.c_str());
    }
}

// The open dictionaries of one call, each answering under its title when
// there are several.
class Dictionaries {
public:
    explicit Dictionaries(bool json) : m_json(json) {}

    void Add(ILexStore& store, const std::string& file, const Output& output) {
        m_sessions.emplace_back(store, file, output);
    }

    bool Empty() const { return m_sessions.empty(); }

    // True when any dictionary answered.
    bool Run(const std::vector<std::string>& words, bool headword) {
        bool answered = false;
        for (Session& session : m_sessions) {
            if (m_sessions.size() > 1) {
                if (m_json) {
                    std::printf("{\"dictionary\":%s,\"file\":%s}\n", JsonString(session.Title()).c_str(),
                                JsonString(session.File()).c_str());
                } else {
                    std::printf("From %s:\n", session.Title().c_str());
                }
                std::fflush(stdout);
            }
            if (session.Run(words, headword)) answered = true;
            std::fflush(stderr);
        }
        return answered;
    }

private:
    bool m_json;
    std::vector<Session> m_sessions;
};

// Commands from standard input, a line each; on a terminal with a prompt,
// help and quit.
bool RunInteractive(Dictionaries& dictionaries, bool json) {
    const bool terminal = lexstore::tools::StdinIsTerminal();
    lexstore::tools::TakeStdinAsBytes();
    bool ok = true;
    std::string line;
    for (;;) {
        if (terminal) {
            std::fputs("lexquery> ", stdout);
            std::fflush(stdout);
        }
        if (!lexstore::tools::ReadInputLine(stdin, &line)) break;
        std::vector<std::string> words;
        std::string error;
        if (!SplitFields(line, &words, &error)) {
            Complain(json, error);
            ok = false;
            continue;
        }
        if (terminal && words.size() == 1 && (words[0] == "quit" || words[0] == "exit")) break;
        if (terminal && words.size() == 1 && words[0] == "help") {
            std::fputs(kCommandsHelp, stdout);
            continue;
        }
        if (!dictionaries.Run(words, false)) ok = false;
        std::fflush(stdout);
    }
    if (terminal) std::fputs("\n", stdout);
    return ok;
}

// Checks FILE's structure with the library's own format code rather than
// through the store object, which reads only what a query reaches.
int Verify(const std::string& file, bool json) {
    const lexstore::FileCheck check = CheckWholeFile(file);
    if (json) {
        std::printf("{\"file\":%s,\"ok\":%s,%s}\n", JsonString(file).c_str(), check.Passed() ? "true" : "false",
                    (check.Passed() ? "\"summary\":" + JsonString(check.summary)
                                    : "\"problem\":" + JsonString(check.problem))
                        .c_str());
    } else if (check.Passed()) {
        std::printf("%s: ok: %s\n", file.c_str(), check.summary.c_str());
    } else {
        std::fprintf(stderr, "lexquery: %s: %s\n", file.c_str(), check.problem.c_str());
    }
    return check.Passed() ? 0 : 1;
}

// Opens every dictionary the arguments name: a missing one or one that
// cannot be opened is an error, files in a folder that are not
// dictionaries are passed over.
bool OpenAll(LexStoreGetServiceFn getService, const std::vector<std::string>& paths, const Output& output,
             Dictionaries* dictionaries) {
    for (const std::string& path : paths) {
        if (!PathExists(path)) {
            Complain(output.json, path + ": no such file");
            return false;
        }
        const std::vector<std::string> files = DictionaryFiles(path);
        const bool folder = files.size() != 1 || files[0] != path;
        size_t opened = 0;
        for (const std::string& file : files) {
            ILexStore* store = nullptr;
            const std::u16string wide = Utf8ToUtf16(file);
            if (getService(&store) != 0 || store == nullptr ||
                store->Open(reinterpret_cast<const lex_char*>(wide.c_str()), LEXSTORE_ACCESS_READ) != 0 ||
                store->IsOpen() == 0) {
                if (folder) continue;
                Complain(output.json, file + " is not a dictionary that can be opened");
                return false;
            }
            dictionaries->Add(*store, file, output);
            ++opened;
        }
        if (opened == 0) {
            Complain(output.json, path + ": no dictionary in this folder");
            return false;
        }
    }
    return true;
}

int Run(const std::vector<std::string>& all) {
    std::vector<lexstore::tools::Argument> arguments;
    std::string error;
    const lexstore::tools::OptionRules rules {.anywhere = true, .dashWordsAreOperands = true};
    const bool json = std::find(all.begin(), all.end(), "--json") != all.end();
    if (!lexstore::tools::ParseArguments(all, kOptions, rules, &arguments, &error)) {
        Complain(json, error + " (lexquery --help lists them)");
        return 2;
    }
    Output output;
    bool help = false, version = false;
    // The dictionaries come first: the first operand, then every operand
    // after it that names an existing file or folder. The rest are words;
    // those after -- are headwords whatever they spell.
    std::vector<std::string> paths, words;
    bool headword = false;
    for (const lexstore::tools::Argument& argument : arguments) {
        if (argument.option == nullptr) {
            const bool isPath = !argument.afterDashes && words.empty() && (paths.empty() || PathExists(argument.value));
            (isPath ? paths : words).push_back(argument.value);
            if (argument.afterDashes && words.size() == 1) headword = true;
        } else if (argument.Is("--json")) {
            output.json = true;
        } else if (argument.Is("--limit")) {
            if (!lexstore::tools::OptionNumber(argument, &output.limit, &error) || output.limit == 0) {
                Complain(json, error.empty() ? "--limit: must be at least 1 (--all lists everything)" : error);
                return 2;
            }
        } else if (argument.Is("--all")) {
            output.limit = 0;
        } else if (argument.Is("--help")) {
            help = true;
        } else if (argument.Is("--version")) {
            version = true;
        }
    }
    if (help) {
        std::printf("%s%s%s", kUsageHead, lexstore::tools::OptionsHelp(kOptions, 14).c_str(), kUsageTail);
        return 0;
    }
    if (version) {
        std::printf(json ? "{\"version\":\"%s\"}\n" : "lexquery %s\n", LEXSTORE_VERSION);
        return 0;
    }
    if (paths.empty()) {
        std::fprintf(stderr, "%s%s%s", kUsageHead, lexstore::tools::OptionsHelp(kOptions, 14).c_str(), kUsageTail);
        return 2;
    }
    if (paths.size() == 1 && words.size() == 1 && words[0] == "verify" && !headword) return Verify(paths[0], json);
    const std::string location = lexstore::host::LexstoreLibraryLocation();
    LibraryLoader library(location, lexstore::host::LibrarySearch::AsGiven);
    auto initialize = library.Get<LexStoreInitializeFn>("Initialize");
    auto uninitialize = library.Get<LexStoreUninitializeFn>("Uninitialize");
    auto getService = library.Get<LexStoreGetServiceFn>("GetService");
    if (!library.Loaded() || initialize == nullptr || uninitialize == nullptr || getService == nullptr) {
        Complain(json, "cannot load " + location + ": " +
                           (library.Loaded() ? std::string("the library lacks a module function") : library.Error()));
        return 1;
    }
    initialize();
    int status = 1;
    {
        Dictionaries dictionaries(output.json);
        if (OpenAll(getService, paths, output, &dictionaries)) {
            const bool ok = words.empty() ? RunInteractive(dictionaries, output.json) : dictionaries.Run(words, headword);
            status = ok ? 0 : 1;
        }
    }
    // The last Uninitialize closes and releases every store object.
    uninitialize();
    return status;
}

}  // namespace
}  // namespace lexquery

int main(int argc, char** argv) { return lexquery::Run(lexstore::tools::CommandLineArguments(argc, argv)); }
