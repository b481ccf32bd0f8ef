#include "lexquery/query_session.h"

#include "common/numbers.h"
#include "common/utf.h"
#include "common/word_folding.h"
#include "lexquery/dictionary_files.h"
#include "lexquery/whole_file_check.h"

#include <algorithm>
#include <cstdio>

namespace lexquery {
namespace {

using lexstore::tools::DictionaryDescription;
using lexstore::tools::FoldedSearch;
using lexstore::tools::FoldRule;
using lexstore::tools::Utf16ToUtf8;
using lexstore::tools::Utf8ToUtf16;

// What GetVersion reports for an IP-address dictionary.
constexpr uint32_t kIpDictionaryVersion = 0x00000101;

constexpr const char* kLooseNote = "which differs in case, accents or punctuation only";

bool ParseIndex(const std::string& text, uint32_t* value) {
    return lexstore::tools::ReadNumber(text, value) == lexstore::tools::NumberRead::Ok;
}

// A direction or a count, which may be negative.
bool ParseSigned(const std::string& text, int32_t* value) {
    return lexstore::tools::ReadNumber(text, value) == lexstore::tools::NumberRead::Ok;
}

// The key as the file holds it.
bool ReadStoredKey(ILexStore& store, uint32_t index, std::u16string* key) {
    lex_char* buffer = nullptr;
    if (store.GetKey(index, &buffer) != 0 || buffer == nullptr) return false;
    key->assign(reinterpret_cast<const char16_t*>(buffer));
    store.FreeBuffer(buffer);
    return true;
}

std::string JoinWords(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last) {
    std::string joined;
    for (auto word = first; word != last; ++word) joined += (joined.empty() ? "" : " ") + *word;
    return joined;
}

// An IP-address dictionary's key as users write it: the range's first
// address, dotted (the file keeps it as a decimal number).
std::string DottedAddress(const std::string& decimal) {
    uint32_t address = 0;
    if (!ParseIndex(decimal, &address)) return decimal;
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

}  // namespace

Session::Session(ILexStore& store, const std::string& file, const Output& output)
    : m_store(store), m_file(file), m_json(output.json), m_limit(output.limit),
      m_folded(file, EntryCount(), [&store](uint32_t index, std::u16string* key) {
          return ReadStoredKey(store, index, key);
      }) {
    uint32_t version = 0;
    m_ipAddresses = m_store.GetVersion(&version) == 0 && version == kIpDictionaryVersion;
}

std::string Session::Title() {
    const std::optional<DictionaryDescription> description = Description();
    return description && !description->title.empty() ? description->title : FileName(m_file);
}

bool Session::Run(const std::vector<std::string>& words, bool headword) {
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

bool Session::IsCommand(const std::string& word) {
    for (const char* command : {"info", "find", "key", "entry", "neighbours", "wildcard", "similar", "verify"}) {
        if (word == command) return true;
    }
    return false;
}

// Finds the entry of word: exact, or differing in case only (which it
// says). Otherwise the keys equal to it under folding, saying which rule
// matched; failing that a miss, with the nearest keys.
bool Session::Lookup(const std::string& word) {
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

// Beside a key found in another case, the keys of the same first letter
// that differ from the word in accents or punctuation too.
std::vector<uint32_t> Session::LooselyAlike(const std::string& word) {
    std::u16string lead = Utf8ToUtf16(word).substr(0, 1);
    lead.resize(16, u'\0');
    uint32_t first = 0, match = 0;
    if (m_store.Find(reinterpret_cast<lex_char*>(lead.data()), &first, &match) != 0) return {};
    return m_folded.LooselyAlike(Utf8ToUtf16(word), first);
}

void Session::NoteFoundAs(const std::string& word, uint32_t index, const char* how) {
    if (m_json) return;
    std::string found;
    ReadKey(index, &found);
    lexquery::NoteFoundAs(word, found, how);
}

bool Session::Miss(const std::string& word, const std::vector<uint32_t>& near) {
    const size_t shown = Shown(near.size());
    std::vector<std::string> suggestions;
    for (size_t i = 0; i < shown; ++i) {
        std::string suggestion;
        if (ReadKey(near[i], &suggestion)) suggestions.push_back(suggestion);
    }
    PrintMiss(m_json, word, suggestions, near.size() - shown);
    return false;
}

size_t Session::Shown(size_t total) const { return m_limit == 0 ? total : std::min<size_t>(total, m_limit); }

uint32_t Session::EntryCount() {
    uint32_t count = 0;
    return m_store.GetEntryCount(&count) == 0 ? count : 0;
}

bool Session::Damaged() { return Fail(DamageMessage(m_file)); }

std::optional<DictionaryDescription> Session::Description() {
    uint32_t size = 0;
    void* data = nullptr;
    if (m_store.GetUserDataSize(&size) != 0 || size == 0 || m_store.GetUserData(&data) != 0 || data == nullptr) {
        return std::nullopt;
    }
    auto description = lexstore::tools::DecodeDescription(std::string_view(static_cast<const char*>(data), size));
    m_store.FreeBuffer(data);
    return description;
}

bool Session::Fail(const std::string& message) {
    Complain(m_json, message);
    return false;
}

// The key as users write it: on an IP-address dictionary the range's
// first address, dotted.
bool Session::ReadKey(uint32_t index, std::string* key) {
    std::u16string units;
    if (!ReadStoredKey(m_store, index, &units)) return false;
    *key = Utf16ToUtf8(units);
    if (m_ipAddresses) *key = DottedAddress(*key);
    return true;
}

// An entry's text (UTF-16LE in the file) and tag.
bool Session::ReadText(uint32_t index, std::string* text, uint32_t* tag) {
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

bool Session::Info() {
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
    InfoPrinter printer(m_json);
    for (const auto& field : fields) {
        uint32_t value = 0;
        if ((m_store.*field.call)(&value) != 0) return Fail(std::string("no ") + field.name + " to report");
        printer.Number(field.name, value);
    }
    if (const std::optional<DictionaryDescription> description = Description()) {
        printer.Text("title", description->title);
        printer.Text("url", description->url);
        printer.Text("description", description->description);
    }
    printer.Finish();
    return true;
}

bool Session::Find(const std::string& word) {
    std::u16string key = Utf8ToUtf16(word);
    key.resize(std::max<size_t>(key.size(), 16), u'\0');  // IP dictionaries rewrite the key
    uint32_t index = 0, match = 0;
    if (m_store.Find(reinterpret_cast<lex_char*>(key.data()), &index, &match) != 0) {
        return Fail("no answer for " + word);
    }
    std::string found;
    ReadKey(index, &found);
    if (m_ipAddresses) return ShowRange(word, index, found);
    PrintFound(m_json, word, index, match, found);
    return true;
}

bool Session::Key(uint32_t index) {
    std::string key;
    if (!ReadKey(index, &key)) return NoEntry(index);
    PrintKey(m_json, index, key);
    return true;
}

// The range an address lies in: where it starts and its entry's text
// (with the address looked up written into it).
bool Session::ShowRange(const std::string& query, uint32_t index, const std::string& start) {
    std::string text;
    uint32_t tag = 0;
    if (!ReadText(index, &text, &tag)) return NoEntry(index);
    PrintRange(m_json, query, index, start, text);
    return true;
}

// An entry that cannot be read: past the end, or in a damaged place.
bool Session::NoEntry(uint32_t index) {
    return index < EntryCount() ? Damaged() : Fail("no entry " + std::to_string(index));
}

// match is named in JSON output when the entry was looked up by a word.
bool Session::Entry(uint32_t index, const char* match) {
    std::string key;
    std::string utf8;
    uint32_t tag = 0;
    if (!ReadKey(index, &key) || !ReadText(index, &utf8, &tag)) return NoEntry(index);
    PrintEntry(m_json, index, key, tag, utf8, match);
    return true;
}

bool Session::Neighbours(uint32_t index, int32_t direction, int32_t count) {
    if (count <= 0 || count > 10000) return Fail("the count must be between 1 and 10000");
    std::vector<uint32_t> indexes(static_cast<size_t>(count));
    if (m_store.GetNeighbours(index, direction, &count, indexes.data()) != 0) {
        return Fail("no neighbours of " + std::to_string(index));
    }
    return ListKeys(indexes, count);
}

// One page, as the engine gives it; an empty page is no failure, since
// a caller paging on reaches one at the end.
bool Session::Search(PagedSearch search, const std::string& text, uint32_t start, int32_t direction,
                     int32_t count) {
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
bool Session::ListAll(PagedSearch search, const std::string& text) {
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
    NoteMore(m_json, found.size() - shown);
    return true;
}

bool Session::SearchAll(PagedSearch search, const std::string& text, std::vector<uint32_t>* found) {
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

bool Session::ListKeys(const std::vector<uint32_t>& indexes, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        std::string key;
        ReadKey(indexes[static_cast<size_t>(i)], &key);
        PrintListedKey(m_json, indexes[static_cast<size_t>(i)], key);
    }
    return true;
}

}  // namespace lexquery
