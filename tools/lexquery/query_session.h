// The commands lexquery answers on one open dictionary, through the store
// object the library gives.
#pragma once

#include "common/dictionary_description.h"
#include "lexquery/answer_output.h"
#include "lexquery/folded_lookup.h"
#include "lexstore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lexquery {

// The indexes a search pages through with FindWildcard or FindSimilar.
using PagedSearch = int32_t (ILexStore::*)(const lex_char*, uint32_t, int32_t, int32_t*, uint32_t*);

class Session {
public:
    Session(ILexStore& store, const std::string& file, const Output& output);

    // The dictionary's own title, else its file name.
    std::string Title();

    const std::string& File() const { return m_file; }

    // Runs one command, or looks up words that are not one (and all words
    // that came after --); false when it failed or found nothing.
    bool Run(const std::vector<std::string>& words, bool headword = false);

    static bool IsCommand(const std::string& word);

private:
    bool Lookup(const std::string& word);
    std::vector<uint32_t> LooselyAlike(const std::string& word);
    void NoteFoundAs(const std::string& word, uint32_t index, const char* how);
    bool Miss(const std::string& word, const std::vector<uint32_t>& near);
    // How many of total a list shows.
    size_t Shown(size_t total) const;
    uint32_t EntryCount();
    // A query that the file could not answer: where it is damaged.
    bool Damaged();
    std::optional<lexstore::tools::DictionaryDescription> Description();
    bool Fail(const std::string& message);
    bool ReadKey(uint32_t index, std::string* key);
    bool ReadText(uint32_t index, std::string* text, uint32_t* tag);

    bool Info();
    bool Find(const std::string& word);
    bool Key(uint32_t index);
    bool ShowRange(const std::string& query, uint32_t index, const std::string& start);
    bool NoEntry(uint32_t index);
    bool Entry(uint32_t index, const char* match = nullptr);
    bool Neighbours(uint32_t index, int32_t direction, int32_t count);
    bool Search(PagedSearch search, const std::string& text, uint32_t start, int32_t direction, int32_t count);
    bool ListAll(PagedSearch search, const std::string& text);
    bool SearchAll(PagedSearch search, const std::string& text, std::vector<uint32_t>* found);
    bool ListKeys(const std::vector<uint32_t>& indexes, int32_t count);

    ILexStore& m_store;
    std::string m_file;
    bool m_json;
    uint32_t m_limit;
    bool m_ipAddresses = false;
    FoldedLookup m_folded;
};

}  // namespace lexquery
