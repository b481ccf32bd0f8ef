// Checks an updatable store's index file, and its records against the size
// of the data file, and names the first place that fails.
#pragma once

#include "format/file_check.h"

#include <cstdint>

namespace lexstore {

// index holds the whole index file. Checked: the header's sizes, the user
// data and record table lying in the file, the checksum, every record's key
// ending within its 256 units, every record's data lying within the data
// file, and no key held by two records. The store sorts its records when
// it opens, so their order in the file is not checked.
FileCheck CheckStore(const uint8_t* index, uint64_t indexSize, uint64_t dataFileSize);

// The same for a store whose flush was cut short and left its journal
// (journal holds the journal file): checked is the index that the next
// writable open settles on, which the library reads meanwhile. That is the
// index file when it loads, and the journal is dropped; else the journal's
// index, which the open puts in place. The summary says which.
FileCheck CheckStoreWithJournal(const uint8_t* index, uint64_t indexSize, const uint8_t* journal,
                                uint64_t journalSize, uint64_t dataFileSize);

}  // namespace lexstore
