/*
 * Gives one worker thread lazily opened lexstore handles, one per served database, indexed like
 * the catalog's database list. A handle is opened on the first EntryText call for its database and
 * kept until the set is destroyed.
 */
#include "server/engine_set.h"

namespace lexd {

// Only a reference to the database list is kept, so that list must outlive the set; every handle
// starts null.
EngineSet::EngineSet(const std::vector<std::unique_ptr<Database>>& databases)
    : m_databases(databases), m_handles(databases.size(), nullptr) {}

EngineSet::~EngineSet() {
    for (lexstore_dictionary* handle : m_handles) lexstore_close(handle);
}

// A failed open leaves the slot null, so the next call for that database tries to open it again.
bool EngineSet::EntryText(size_t which, uint32_t entry, std::string* text) {
    if (which >= m_handles.size()) return false;
    if (m_handles[which] == nullptr &&
        lexstore_open(m_databases[which]->Path().c_str(), &m_handles[which]) != LEXSTORE_OK) {
        return false;
    }
    char* read = nullptr;
    if (lexstore_entry(m_handles[which], entry, &read, nullptr) != LEXSTORE_OK) return false;
    *text = read;
    lexstore_free(read);
    return true;
}

}  // namespace lexd
