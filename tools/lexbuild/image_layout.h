// The plan of the logical image: key area, index tree, entry table and the data records' places.
#pragma once

#include "lexbuild/dictionary_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lexbuild {

// A data record's place: the entry whose content and tag it holds, and its
// data-area offset.
struct PlannedRecord {
    uint32_t entry;
    uint64_t offset;
};

// The image's areas before the data, which are small, and the plan of the
// data area, whose records are produced again from the source when the
// image is stored. The areas follow one another in the order key area,
// tree, entry table, data area, at the offsets given from the image's
// start: with the key area first, the tree is shaped on the block grid
// of the keys.
struct Layout {
    std::vector<uint8_t> keys, tree, entryTable;
    uint64_t treeAt = 0, tableAt = 0, dataAt = 0;
    std::vector<PlannedRecord> records;  // in data order
    uint64_t dataSize = 0;
    uint32_t maxKeyLength = 0;
    uint32_t maxEntrySize = 0;
};

// Lays out the entries of source, in the key order given, as the options
// ask; fails, with a message, on an area too large for the format.
bool LayOut(const EntrySource& source, const std::vector<uint32_t>& order, const BuildOptions& options,
            Layout* layout, std::string* error);

}  // namespace lexbuild
