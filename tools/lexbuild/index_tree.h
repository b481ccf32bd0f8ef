// Builds the index tree over the sorted keys and lays it out so that a
// lookup reads as few blocks as it can.
#pragma once

#include "lexbuild/source_readers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lexbuild {

// What the tree must know of the key area to keep each bucket's scan inside
// one block.
struct KeyAreaShape {
    uint64_t areaSize = 0;
    uint32_t maxKeyLength = 0;    // the longest key, in units
    uint32_t minScanRecords = 0;  // the fewest records one read of the scan takes
};

// keyOffsets[i] is the key-area offset of the i-th key in key order;
// order[i] names its entry in source. A leaf names at most bucketSize keys,
// except the keys equal up to case, which always share one bucket. The
// image is cut into blocks of blockSize bytes; the key area begins at its
// start and the tree at offset treeAt.
bool BuildIndexTree(const EntrySource& source, const std::vector<uint32_t>& order,
                    const std::vector<uint32_t>& keyOffsets, uint32_t bucketSize, const KeyAreaShape& keyArea,
                    uint32_t blockSize, uint64_t treeAt, std::vector<uint8_t>* tree, std::string* error);

}  // namespace lexbuild
