// The compiled dictionary file: a 116-byte header, opaque user data, a table
// of stored block sizes, the stored blocks of the logical image (index tree,
// entry table, key area, data area) and, for IP-address dictionaries, a
// trailing range block. All integers are little-endian.
#pragma once

#include <cstdint>

namespace lexstore {

constexpr uint32_t kHeaderSize = 116;
constexpr uint8_t kDictionaryMagic[4] = {'W', 'H', 'X', 'I'};
constexpr uint16_t kVersionPlain = 1;
constexpr uint16_t kSubVersionPlain = 2;
constexpr uint16_t kVersionIp = 257;
constexpr uint16_t kSubVersionIp = 0;
// The header checksum covers the file from this offset up to the block-size table.
constexpr uint32_t kChecksumStart = 16;

struct DictionaryHeader {
    uint8_t magic[4];
    uint32_t mainSize;
    uint32_t checksum;
    uint32_t reserved0C;
    uint32_t dictionaryId;
    uint32_t reserved14;
    uint32_t codec;
    uint32_t logicalEnd;
    uint32_t blockSize;
    uint16_t version;
    uint16_t subVersion;
    uint32_t collationMode;
    uint32_t extra;
    uint32_t localeId;
    uint32_t entryCount;
    uint32_t minScanRecords;
    uint32_t maxKeyLength;
    uint32_t maxEntrySize;
    uint32_t reserved44;
    uint32_t headerSize;
    uint32_t userDataOffset;
    uint32_t userDataSize;
    uint32_t treeStart;
    uint32_t treeSize;
    uint32_t entryTableStart;
    uint32_t entryTableSize;
    uint32_t keyAreaStart;
    uint32_t keyAreaSize;
    uint32_t dataAreaStart;
    uint32_t dataAreaSize;

    bool IsIpDictionary() const { return version == kVersionIp && subVersion == kSubVersionIp; }
    // Where the block-size table starts and the logical image's addresses begin.
    uint64_t ImageBase() const { return uint64_t {headerSize} + userDataSize; }
};

DictionaryHeader ParseHeader(const uint8_t* bytes);      // kHeaderSize bytes
void WriteHeader(const DictionaryHeader& header, uint8_t* bytes);

// Index tree node: 8 bytes.
constexpr uint32_t kTreeNodeSize = 8;
constexpr uint32_t kLeafBit = 0x80000000;
struct TreeNode {
    uint16_t character;  // one UTF-16 unit; 0 stands for the end of a key
    uint16_t count;      // children, or key records in a leaf's bucket
    uint32_t link;       // first child's tree offset, or leaf bit + bucket's key-area offset

    bool IsLeaf() const { return (link & kLeafBit) != 0; }
    uint32_t Target() const { return link & ~kLeafBit; }
};
TreeNode ParseTreeNode(const uint8_t* bytes);
void WriteTreeNode(const TreeNode& node, uint8_t* bytes);

// Entry table record: 8 bytes.
constexpr uint32_t kEntryRecordSize = 8;
struct EntryRecord {
    uint32_t keyOffset;
    uint32_t dataOffset;
};
EntryRecord ParseEntryRecord(const uint8_t* bytes);
void WriteEntryRecord(const EntryRecord& record, uint8_t* bytes);

// A key record is the key's UTF-16 units, a 0 unit and the u32 entry index.
constexpr uint32_t kKeyRecordIndexSize = 4;

// Data record head: content length and tag, followed by the content.
constexpr uint32_t kDataHeadSize = 8;

// Range block of IP-address dictionaries: size, marker bytes 1 0 0 3, a
// reserved word, the range count K, K range starts and a CRC-32 of all before it.
constexpr uint32_t kRangeBlockFixedSize = 20;
constexpr uint32_t kRangeCountOffset = 12;
constexpr uint32_t kRangeStartsOffset = 16;
constexpr uint8_t kRangeBlockMarker[4] = {1, 0, 0, 3};
inline uint64_t RangeBlockSize(uint64_t rangeCount) {
    return 4 * rangeCount + kRangeBlockFixedSize;
}

}  // namespace lexstore
