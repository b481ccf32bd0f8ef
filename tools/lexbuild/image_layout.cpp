// Laying out the image: the keys in order, the tree over them, the entry table and the data plan.
#include "lexbuild/image_layout.h"

#include "format/byte_order.h"
#include "format/dictionary_format.h"
#include "lexbuild/data_records.h"
#include "lexbuild/index_tree.h"
#include "lexbuild/writer_support.h"

#include <algorithm>

namespace lexbuild {
namespace {

using lexstore::WriteU16LE;
using lexstore::WriteU32LE;

// Writes the key area: each key in order with its entry's number, at the
// offsets it gives in keyOffsets.
bool LayOutKeys(const EntrySource& source, const std::vector<uint32_t>& order, Layout* layout,
                std::vector<uint32_t>* keyOffsets, std::string* error) {
    size_t keyBytes = 0;
    for (const uint32_t entry : order) keyBytes += 2 * (source.Key(entry).size() + 1) + lexstore::kKeyRecordIndexSize;
    // Leaf links keep their top bit for the leaf mark.
    if (keyBytes >= lexstore::kLeafBit) {
        *error = "the key area is too large for the index tree (2 GiB)";
        return false;
    }
    layout->keys.assign(keyBytes, 0);
    keyOffsets->resize(order.size());
    size_t keyAt = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const std::u16string& key = source.Key(order[i]);
        (*keyOffsets)[i] = static_cast<uint32_t>(keyAt);
        for (size_t u = 0; u < key.size(); ++u) WriteU16LE(layout->keys.data() + keyAt + 2 * u, key[u]);
        WriteU32LE(layout->keys.data() + keyAt + 2 * (key.size() + 1), static_cast<uint32_t>(i));
        keyAt += 2 * (key.size() + 1) + lexstore::kKeyRecordIndexSize;
        layout->maxKeyLength = std::max(layout->maxKeyLength, static_cast<uint32_t>(key.size()));
    }
    return true;
}

// Builds the index tree over the key area and places the tree and the
// entry table after it.
bool LayOutTree(const EntrySource& source, const std::vector<uint32_t>& order, const std::vector<uint32_t>& keyOffsets,
                const BuildOptions& options, Layout* layout, std::string* error) {
    KeyAreaShape keyArea;
    keyArea.areaSize = layout->keys.size();
    keyArea.maxKeyLength = layout->maxKeyLength;
    keyArea.minScanRecords = options.minScanRecords;
    // The tree starts a block of its own: the block every lookup starts
    // from then holds as much of the upper levels as it can. Keys that
    // fit one block make a dictionary too small to care.
    layout->treeAt = layout->keys.size() > options.blockSize ? RoundUp(layout->keys.size(), options.blockSize)
                                                             : layout->keys.size();
    if (!BuildIndexTree(source, order, keyOffsets, options.bucketSize, keyArea, options.blockSize, layout->treeAt,
                        &layout->tree, error)) {
        return false;
    }
    // Entry records keep to multiples of their size, so that none crosses
    // a block's end when the block size is a multiple of it too.
    layout->tableAt = RoundUp(layout->treeAt + layout->tree.size(), lexstore::kEntryRecordSize);
    layout->entryTable.assign(order.size() * lexstore::kEntryRecordSize, 0);
    layout->dataAt = layout->tableAt + layout->entryTable.size();
    return true;
}

// Plans the data records, one per distinct content and tag, and fills the
// entry table with where each entry's key and record lie.
bool LayOutData(const EntrySource& source, const std::vector<uint32_t>& order, const std::vector<uint32_t>& keyOffsets,
                const BuildOptions& options, Layout* layout, std::string* error) {
    DataRecordPool pool(source, options.blockSize, layout);
    std::vector<uint8_t> content;
    layout->records.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        if (layout->dataAt + layout->dataSize > kMaxFileSize) return TooLargeForFormat(error);
        if ((i & 1023) == 0 || i + 1 == order.size()) ReportProgress(options, "laying out", i + 1, order.size());
        source.Content(order[i], &content);
        const auto dataOffset = static_cast<uint32_t>(pool.Place(order[i], content));
        lexstore::WriteEntryRecord({keyOffsets[i], dataOffset},
                                   layout->entryTable.data() + i * lexstore::kEntryRecordSize);
        layout->maxEntrySize = std::max(layout->maxEntrySize, static_cast<uint32_t>(content.size()));
    }
    // Readers refuse a data record whose head reaches the end of the data
    // area, which an empty record written last would do: one byte of
    // padding keeps it readable.
    if (pool.LastIsEmpty()) ++layout->dataSize;
    return true;
}

}  // namespace

bool LayOut(const EntrySource& source, const std::vector<uint32_t>& order, const BuildOptions& options,
            Layout* layout, std::string* error) {
    std::vector<uint32_t> keyOffsets;
    return LayOutKeys(source, order, layout, &keyOffsets, error) &&
           LayOutTree(source, order, keyOffsets, options, layout, error) &&
           LayOutData(source, order, keyOffsets, options, layout, error);
}

}  // namespace lexbuild
