// One thread's handles on the databases: a handle is used by one thread at
// a time, so each worker thread opens its own, on first use.
#pragma once

#include "lexstore_c.h"
#include "server/database.h"

#include <memory>
#include <string>
#include <vector>

namespace lexd {

class EngineSet {
public:
    explicit EngineSet(const std::vector<std::unique_ptr<Database>>& databases);
    ~EngineSet();
    EngineSet(const EngineSet&) = delete;
    EngineSet& operator=(const EngineSet&) = delete;

    // The text of an entry of database number which; false when it cannot
    // be read.
    bool EntryText(size_t which, uint32_t entry, std::string* text);

private:
    const std::vector<std::unique_ptr<Database>>& m_databases;
    std::vector<lexstore_dictionary*> m_handles;
};

}  // namespace lexd
