/*
 * Loads one dictionary through the lexstore C interface into a Database, which is then only read.
 * Load opens the file and copies every readable key along with its case-folded form and entry
 * index. It then builds a second index that orders those keys by folded form, collects the set of
 * folded characters, and picks a description: the title kept in the user data, else a dictd
 * short-description entry, else the database name. The lexstore handle is closed when Load
 * returns, so entry texts are read later through other handles.
 */
#include "server/database.h"

#include "common/dictionary_description.h"
#include "lexstore_c.h"
#include "server/match_folding.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

namespace lexd {
namespace {

// Lets a unique_ptr own an open lexstore dictionary, so every early return from Load closes it.
struct HandleCloser {
    void operator()(lexstore_dictionary* dictionary) const { lexstore_close(dictionary); }
};
using Handle = std::unique_ptr<lexstore_dictionary, HandleCloser>;

// Copies a lexstore-allocated string and then releases it, so callers own only std::string; a null
// pointer gives an empty string.
std::string TakeString(char* text) {
    std::string copy = text != nullptr ? text : "";
    lexstore_free(text);
    return copy;
}

// The title lexbuild keeps in the user data (from dictd's or StarDict's
// files, or given by the maker).
std::string TitleOfUserData(lexstore_dictionary* dictionary) {
    void* data = nullptr;
    size_t size = 0;
    // A failed read or a store with no user data both give an empty title, which sends Load on to
    // the next source of a description.
    if (lexstore_user_data(dictionary, &data, &size) != LEXSTORE_OK || data == nullptr) return "";
    const auto description =
        lexstore::tools::DecodeDescription(std::string_view(static_cast<const char*>(data), size));
    lexstore_free(data);
    // User data that does not decode as a description counts as having no title; the buffer is
    // freed before this check, so it is released either way.
    if (!description) return "";
    // One line of the database list.
    return description->title.substr(0, description->title.find('\n'));
}

// Dictionaries compiled from dictd's files by an earlier lexbuild carry
// their short description as an entry of its own: the headword again, then
// the description, on a line of its own.
std::string ShortDescription(lexstore_dictionary* dictionary) {
    // Two spellings of the same special headword are tried in order, and the first that yields a
    // non-blank line wins.
    for (const std::string word : {"00-database-short", "00databaseshort"}) {
        uint32_t index = 0;
        int found = 0;
        // Only an exact hit counts: a lookup that lands on the nearest key would read some
        // unrelated entry.
        if (lexstore_find(dictionary, word.c_str(), &index, &found) != LEXSTORE_OK || found == LEXSTORE_FOUND_NEAREST) {
            continue;
        }
        char* read = nullptr;
        if (lexstore_entry(dictionary, index, &read, nullptr) != LEXSTORE_OK) continue;
        std::string text = TakeString(read);
        // The entry text repeats its headword, which is cut off. For example, "00-database-short\n
        // My Dict  \nmore" leaves "\n  My Dict  \nmore", and the steps below turn that into "My
        // Dict".
        if (text.rfind(word, 0) == 0) text.erase(0, word.size());
        const size_t start = text.find_first_not_of(" \t\r\n");
        // An entry holding nothing but the headword and blanks is passed over, just like a missing
        // one.
        if (start == std::string::npos) continue;
        const size_t end = text.find_first_of("\r\n", start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        return line;
    }
    return "";
}

}  // namespace

// Example: "/dicts/New Words.v2.dict" has the stem "New Words.v2", which becomes "New_Words.v2".
std::string DatabaseNameOf(const std::string& path) {
    // lexd runs on POSIX systems, where a path's bytes are its UTF-8 text.
    std::string name = std::filesystem::path(path).stem().string();
    for (char& c : name) {
        if (c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\\') c = '_';
    }
    // Prefixing '_' keeps a file whose stem is exactly one of the protocol's wildcards from being
    // served under that wildcard.
    if (name == "*" || name == "!") name = "_" + name;
    return name;
}

// error must not be null: it is written on both failure paths.
std::unique_ptr<Database> Database::Load(const std::string& name, const std::string& path, std::string* error) {
    lexstore_dictionary* opened = nullptr;
    const int status = lexstore_open(path.c_str(), &opened);
    if (status != LEXSTORE_OK) {
        *error = path + ": " + lexstore_status_text(status);
        return nullptr;
    }
    // From here the handle is owned, so the return after a failed get_info also closes it.
    Handle dictionary(opened);
    lexstore_info info {};
    if (const int failed = lexstore_get_info(dictionary.get(), &info); failed != LEXSTORE_OK) {
        *error = path + ": " + lexstore_status_text(failed);
        return nullptr;
    }
    auto database = std::make_unique<Database>();
    database->m_name = name;
    database->m_path = path;
    // Reserved for every entry, though keyless entries below make the vector shorter; entry
    // therefore need not equal a headword's position.
    database->m_headwords.reserve(info.entry_count);
    for (uint32_t entry = 0; entry < info.entry_count; ++entry) {
        char* key = nullptr;
        // A store's deleted entries have no key; they are simply not served.
        if (lexstore_key(dictionary.get(), entry, &key) != LEXSTORE_OK) continue;
        Headword headword;
        headword.key = TakeString(key);
        headword.folded = FoldCase(headword.key);
        headword.entry = entry;
        database->m_headwords.push_back(std::move(headword));
    }
    database->m_byFolded.resize(database->m_headwords.size());
    // Starts as the identity 0..n-1, which the sort then rearranges.
    for (uint32_t i = 0; i < database->m_byFolded.size(); ++i) database->m_byFolded[i] = i;
    const auto& headwords = database->m_headwords;
    // stable_sort keeps headwords with equal folded forms (say "Rose" and "rose") in their stored
    // key order.
    std::stable_sort(database->m_byFolded.begin(), database->m_byFolded.end(),
                     [&](uint32_t a, uint32_t b) { return headwords[a].folded < headwords[b].folded; });
    // The std::set removes duplicates and sorts, so the alphabet holds each folded code point
    // once, in ascending order.
    std::set<char32_t> characters;
    for (const Headword& headword : headwords) characters.insert(headword.folded.begin(), headword.folded.end());
    database->m_alphabet.assign(characters.begin(), characters.end());
    database->m_description = TitleOfUserData(dictionary.get());
    if (database->m_description.empty()) database->m_description = ShortDescription(dictionary.get());
    if (database->m_description.empty()) database->m_description = name;
    return database;
}

}  // namespace lexd
