// The commands lexedit runs on an open updatable store: edits, listing and
// searches, each reported as the store answers.
#pragma once

#include "update/search_engine_update.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lexedit {

// What a result of the store means to the user.
const char* Describe(lexstore::LexResult result);

// A whole unsigned 32-bit number, decimal or 0x hexadecimal.
bool ParseTag(const std::string& text, uint32_t* tag);

class Editor {
public:
    explicit Editor(lexstore::CSearchEngineUpdate& store) : m_store(store) {}

    // Where the next command comes from, for its messages: "line 3: " in a
    // batch, nothing on the command line.
    void SetPlace(const std::string& place) { m_place = place; }
    // Edits made since the index was last written.
    unsigned UnwrittenEdits() const { return m_unwritten; }

    // Runs one command, words[0], with its arguments; false when it failed.
    bool Run(const std::vector<std::string>& words);

    lexstore::LexResult WriteIndex();

private:
    bool Complain(const std::string& message);
    bool Report(lexstore::LexResult result, const std::string& what);
    bool Edited(bool done);
    // The index of the entry whose key is exactly key.
    bool Locate(const std::string& key, uint32_t* index);
    bool Add(const std::string& key, const std::string& text, uint32_t tag);
    // Without a tag the entry keeps the one it has.
    bool Replace(const std::string& key, const std::string& text, std::optional<uint32_t> tag);
    bool Delete(const std::string& key);
    bool List();
    // The store's own answer, whatever it is: the engine decides what a
    // store offers.
    bool Search(bool similar, const std::string& text);

    lexstore::CSearchEngineUpdate& m_store;
    std::string m_place;
    unsigned m_unwritten = 0;
};

}  // namespace lexedit
