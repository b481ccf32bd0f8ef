// lexquery: a command-line host of lexstore. It loads the library at run
// time, as the dictionary application does, and answers queries on one file.
#include "lexstore.h"
#include "library_loader.h"
#include "command_line.h"
#include "console_input.h"
#include "numbers.h"
#include "options.h"
#include "dictionary_check.h"
#include "dictionary_format.h"
#include "index_format.h"
#include "path_analyzer.h"
#include "platform.h"
#include "store_check.h"
#include "string_compare.h"
#include "utf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>


namespace lexquery {
namespace {

using lexstore::host::LibraryLoader;
using lexstore::tools::Utf16ToUtf8;
using lexstore::tools::SplitFields;
using lexstore::tools::Utf8ToUtf16;

const char kUsage[] =
    "Usage: lexquery [OPTIONS] FILE WORD...\n"
    "   or: lexquery [OPTIONS] FILE COMMAND [ARGUMENTS]\n"
    "   or: lexquery [OPTIONS] FILE\n"
    "\n"
    "Loads lexstore and opens FILE read-only through a store object. With\n"
    "words that are not a command, prints the entry of those words; when\n"
    "there is none, says so, suggests similar words and exits with 1. With a\n"
    "command, answers it. With neither, reads commands from standard input,\n"
    "one a line (with a prompt on a terminal; help lists them, quit ends).\n"
    "\n"
    "Commands:\n"
    "  info                          what the store reports about the file\n"
    "  find WORD                     the entry of WORD, or the nearest one\n"
    "  key INDEX                     the key of an entry\n"
    "  entry INDEX                   the key, tag and text of an entry\n"
    "  neighbours INDEX [-1|1] [N]   up to N (10) entries before or after INDEX\n"
    "  wildcard PATTERN [START [-1|1] [N]]\n"
    "                                up to N (10) keys matching PATTERN (* and ?)\n"
    "  similar WORD [START [-1|1] [N]]\n"
    "                                keys equal to WORD up to case, or one edit away\n"
    "  verify                        checks the whole file, without the library:\n"
    "                                a dictionary's header, blocks, tables, key\n"
    "                                order and index tree; a store's index and\n"
    "                                that its records' data lie in the data file\n"
    "                                (after an interrupted flush: the index the next\n"
    "                                writable open settles on, which it names);\n"
    "                                names the first place that fails (exit 1)\n"
    "On standard input, an argument with spaces is quoted: wildcard \"hacker *\".\n"
    "\n"
    "Options (anywhere on the line; -- ends them):\n";

const lexstore::tools::Option kOptions[] = {
    {"--json", nullptr, nullptr, "one JSON object a line instead of text, errors included"},
    {"--version", nullptr, nullptr, "the version of lexquery"},
    {"--help", "-h", nullptr, "this text"},
};
constexpr size_t kHelpColumn = 14;

const char kUsageTail[] =
    "\n"
    "The library is the file LEXSTORE_LIBRARY names, else the one beside\n"
    "lexquery, else the one the system finds (LD_LIBRARY_PATH, PATH).\n";

std::string Usage() { return kUsage + lexstore::tools::OptionsHelp(kOptions, kHelpColumn) + kUsageTail; }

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

class Session {
public:
    Session(ILexStore& store, bool json) : m_store(store), m_json(json) {
        uint32_t version = 0;
        m_ipAddresses = m_store.GetVersion(&version) == 0 && version == kIpDictionaryVersion;
    }

    // Runs one command, or looks up words that are not one; false when it
    // failed or found nothing.
    bool Run(const std::vector<std::string>& words) {
        if (words.empty()) return true;
        const std::string& command = words[0];
        if (!IsCommand(command)) return Lookup(JoinWords(words.begin(), words.end()));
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
        if ((command == "wildcard" || command == "similar") && words.size() >= 2 && words.size() <= 5) {
            uint32_t start = 0;
            if (words.size() >= 3 && !ParseIndex(words[2], &start)) return Fail("bad start: " + words[2]);
            if ((words.size() < 4 || ParseSigned(words[3], &direction)) &&
                (words.size() < 5 || ParseSigned(words[4], &count))) {
                return Search(command == "similar", words[1], start, direction, count);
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
    // says). Otherwise a miss, with the keys that FindSimilar offers.
    bool Lookup(const std::string& word) {
        std::u16string key = Utf8ToUtf16(word);
        key.resize(std::max<size_t>(key.size(), 16), u'\0');  // IP dictionaries rewrite the key
        uint32_t index = 0, match = 0;
        if (m_store.Find(reinterpret_cast<lex_char*>(key.data()), &index, &match) == 0 &&
            match != LEXSTORE_MATCH_NEAREST) {
            if (match == LEXSTORE_MATCH_IGNORING_CASE && !m_json) {
                std::string found;
                ReadKey(index, &found);
                std::fprintf(stderr, "lexquery: \"%s\" found as \"%s\", which differs in case only\n",
                             word.c_str(), found.c_str());
            }
            return Entry(index, MatchName(match));
        }
        const std::vector<std::string> suggestions = Suggest(word);
        if (m_json) {
            std::string list;
            for (const std::string& suggestion : suggestions) list += (list.empty() ? "" : ",") + JsonString(suggestion);
            std::printf("{\"query\":%s,\"found\":false,\"suggestions\":[%s]}\n", JsonString(word).c_str(),
                        list.c_str());
        } else {
            std::string text = "lexquery: no entry for \"" + word + "\"";
            for (size_t i = 0; i < suggestions.size(); ++i) text += (i == 0 ? "; similar: " : ", ") + suggestions[i];
            std::fprintf(stderr, "%s\n", text.c_str());
        }
        return false;
    }

    std::vector<std::string> Suggest(const std::string& word) {
        const std::u16string query = Utf8ToUtf16(word);
        int32_t count = 10;
        uint32_t indexes[10] = {};
        std::vector<std::string> keys;
        if (m_store.FindSimilar(reinterpret_cast<const lex_char*>(query.c_str()), 0, 1, &count, indexes) != 0) {
            return keys;
        }
        for (int32_t i = 0; i < count; ++i) {
            std::string key;
            if (ReadKey(indexes[i], &key)) keys.push_back(key);
        }
        return keys;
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
        lex_char* buffer = nullptr;
        if (m_store.GetKey(index, &buffer) != 0 || buffer == nullptr) return false;
        *key = Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(buffer)));
        m_store.FreeBuffer(buffer);
        if (m_ipAddresses) *key = DottedAddress(*key);
        return true;
    }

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
        if (m_json) std::printf("%s}\n", json.c_str());
        return true;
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
        if (!ReadKey(index, &key)) return Fail("no entry " + std::to_string(index));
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
        if (!ReadText(index, &text, &tag)) return Fail("no entry " + std::to_string(index));
        if (m_json) {
            std::printf("{\"query\":%s,\"index\":%u,\"start\":%s,\"text\":%s}\n", JsonString(query).c_str(), index,
                        JsonString(start).c_str(), JsonString(text).c_str());
        } else {
            std::printf("%u\t%s\t%s\n", index, start.c_str(), text.c_str());
        }
        return true;
    }

    bool Entry(uint32_t index, const char* match = nullptr) {
        std::string key;
        std::string utf8;
        uint32_t tag = 0;
        if (!ReadKey(index, &key) || !ReadText(index, &utf8, &tag)) return Fail("no entry " + std::to_string(index));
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

    bool Search(bool similar, const std::string& text, uint32_t start, int32_t direction, int32_t count) {
        if (count <= 0 || count > 10000) return Fail("the count must be between 1 and 10000");
        const std::u16string query = Utf8ToUtf16(text);
        const auto* wide = reinterpret_cast<const lex_char*>(query.c_str());
        std::vector<uint32_t> indexes(static_cast<size_t>(count));
        const int32_t result = similar ? m_store.FindSimilar(wide, start, direction, &count, indexes.data())
                                       : m_store.FindWildcard(wide, start, direction, &count, indexes.data());
        if (result != 0) return Fail("no answer for " + text);
        return ListKeys(indexes, count);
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
    bool m_json;
    bool m_ipAddresses = false;
};

// Reports an error outside any command: as JSON when JSON was asked for.
void Complain(bool json, const std::string& message) {
    if (json) {
        std::printf("{\"error\":%s}\n", JsonString(message).c_str());
    } else {
        std::fprintf(stderr, "lexquery: %s\n", message.c_str());
    }
}

// Commands from standard input, a line each; on a terminal with a prompt,
// help and quit.
bool RunInteractive(Session& session, bool json) {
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
        if (!session.Run(words)) ok = false;
        std::fflush(stdout);
    }
    if (terminal) std::fputs("\n", stdout);
    return ok;
}

// The file's size and its bytes: all of them when whole, else no more than
// content already holds (enough to recognise a magic without reading a
// large data file).
bool ReadFile(const std::u16string& path, uint64_t* size, std::vector<uint8_t>* content, bool whole) {
    lexstore::platform::File file;
    if (!file.Open(path.c_str(), lexstore::platform::FileAccess::Read, lexstore::platform::FileShare::ReadWrite,
                   lexstore::platform::FileCreation::OpenExisting) ||
        !file.Size(size)) {
        return false;
    }
    const uint64_t wanted = whole ? *size : std::min<uint64_t>(*size, content->size());
    if (wanted > SIZE_MAX) return false;
    try {
        content->resize(static_cast<size_t>(wanted));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return wanted == 0 || file.ReadAt(0, content->data(), wanted);
}

// Checks FILE's structure with the library's own format code rather than
// through the store object, which reads only what a query reaches. A file
// with the dictionary magic is a compiled dictionary; any other is taken
// for a store's data file, whose index lies beside it.
int Verify(const std::string& file, bool json) {
    const std::u16string path = Utf8ToUtf16(file);
    std::vector<uint8_t> content(sizeof lexstore::kDictionaryMagic);
    uint64_t size = 0;
    lexstore::FileCheck check;
    lexstore::CPathAnalyzer analyzer;
    const bool analyzed = analyzer.Analyze(path.c_str());
    std::u16string extension;
    for (const char16_t* unit = analyzer.Extension(); analyzed && *unit != u'\0'; ++unit) {
        extension += lexstore::CrtFoldCase(*unit);
    }
    if (!ReadFile(path, &size, &content, false)) {
        check.problem = "file: cannot be read";
    } else if (content.size() == sizeof lexstore::kDictionaryMagic &&
               std::memcmp(content.data(), lexstore::kDictionaryMagic, content.size()) == 0) {
        check = ReadFile(path, &size, &content, true) ? lexstore::CheckDictionary(content.data(), size)
                                                      : lexstore::FileCheck {"file: too large to check in memory", ""};
    } else if (extension == u"idx") {
        check.problem = "file: an index file; verify the store's data file, beside it";
    } else if (!analyzed) {
        check.problem = "file: no WHXI magic, and no store index can be named for it";
    } else {
        const std::u16string indexPath = std::u16string(analyzer.Directory()) + analyzer.BaseName() + u"IDX";
        const std::u16string journalPath = indexPath + lexstore::kJournalSuffix;
        std::vector<uint8_t> index, journal;
        uint64_t indexSize = 0, journalSize = 0;
        if (!ReadFile(indexPath, &indexSize, &index, true)) {
            check.problem = "file: no WHXI magic, and no store index " + Utf16ToUtf8(indexPath) + " beside it";
        } else if (!lexstore::platform::QueryPathAttributes(journalPath.c_str()).exists) {
            check = lexstore::CheckStore(index.data(), indexSize, size);
        } else if (!ReadFile(journalPath, &journalSize, &journal, true)) {
            check.problem = "file: the journal " + Utf16ToUtf8(journalPath) + " beside the index cannot be read";
        } else {
            check = lexstore::CheckStoreWithJournal(index.data(), indexSize, journal.data(), journalSize, size);
        }
    }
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

int Query(ILexStore& store, const std::string& file, bool json, const std::vector<std::string>& command) {
    const std::u16string path = Utf8ToUtf16(file);
    if (store.Open(reinterpret_cast<const lex_char*>(path.c_str()), LEXSTORE_ACCESS_READ) != 0 || store.IsOpen() == 0) {
        Complain(json, file + " is not a dictionary that can be opened");
        return 1;
    }
    Session session(store, json);
    const bool ok = command.empty() ? RunInteractive(session, json) : session.Run(command);
    store.Close();
    return ok ? 0 : 1;
}

int Run(const std::vector<std::string>& all) {
    // Words may start with a dash, as do negative directions: only the
    // options named here are options.
    std::vector<lexstore::tools::Argument> parsed;
    std::string error;
    if (!lexstore::tools::ParseArguments(all, kOptions, {.dashWordsAreOperands = true}, &parsed, &error)) {
        const bool json = std::find(all.begin(), all.end(), "--json") != all.end();
        Complain(json, error + " (lexquery --help lists them)");
        return 2;
    }
    bool json = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> args;
    for (const lexstore::tools::Argument& argument : parsed) {
        if (argument.option == nullptr) args.push_back(argument.value);
        json = json || argument.Is("--json");
        help = help || argument.Is("--help");
        version = version || argument.Is("--version");
    }
    if (help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    if (version) {
        std::printf(json ? "{\"version\":\"%s\"}\n" : "lexquery %s\n", LEXSTORE_VERSION);
        return 0;
    }
    if (args.empty()) {
        std::fputs(Usage().c_str(), stderr);
        return 2;
    }
    if (args.size() == 2 && args[1] == "verify") return Verify(args[0], json);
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
    ILexStore* store = nullptr;
    int status = 1;
    if (getService(&store) == 0) {
        status = Query(*store, args[0], json, std::vector<std::string>(args.begin() + 1, args.end()));
    }
    uninitialize();
    return status;
}

}  // namespace
}  // namespace lexquery

int main(int argc, char** argv) { return lexquery::Run(lexstore::tools::CommandLineArguments(argc, argv)); }
