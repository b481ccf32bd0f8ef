/*
 * Converts the dictionary header and its 8-byte tree-node and entry records between little-endian
 * file bytes and their structs. The header's u32 fields go through one offset table shared by
 * parsing and writing, so each position is stated once and both directions agree. The magic is
 * copied as raw bytes, and the two u16 version fields use their own offsets. Each function reads
 * or writes a fixed span, kHeaderSize or 8 bytes, and checks no bounds.
 */
#include "format/dictionary_format.h"

#include "format/byte_order.h"

#include <cstring>

namespace lexstore {
namespace {

// Header fields after the magic, in file order; the two u16 fields are
// handled apart.
constexpr U32Field<DictionaryHeader> kU32Fields[] = {
    {0x04, &DictionaryHeader::mainSize},        {0x08, &DictionaryHeader::checksum},
    {0x0C, &DictionaryHeader::reserved0C},      {0x10, &DictionaryHeader::dictionaryId},
    {0x14, &DictionaryHeader::reserved14},      {0x18, &DictionaryHeader::codec},
    {0x1C, &DictionaryHeader::logicalEnd},      {0x20, &DictionaryHeader::blockSize},
    {0x28, &DictionaryHeader::collationMode},   {0x2C, &DictionaryHeader::extra},
    {0x30, &DictionaryHeader::localeId},        {0x34, &DictionaryHeader::entryCount},
    {0x38, &DictionaryHeader::minScanRecords},  {0x3C, &DictionaryHeader::maxKeyLength},
    {0x40, &DictionaryHeader::maxEntrySize},    {0x44, &DictionaryHeader::reserved44},
    {0x48, &DictionaryHeader::headerSize},      {0x4C, &DictionaryHeader::userDataOffset},
    {0x50, &DictionaryHeader::userDataSize},    {0x54, &DictionaryHeader::treeStart},
    {0x58, &DictionaryHeader::treeSize},        {0x5C, &DictionaryHeader::entryTableStart},
    {0x60, &DictionaryHeader::entryTableSize},  {0x64, &DictionaryHeader::keyAreaStart},
    {0x68, &DictionaryHeader::keyAreaSize},     {0x6C, &DictionaryHeader::dataAreaStart},
    {0x70, &DictionaryHeader::dataAreaSize},
};
// The u16 pair fills the one 4-byte gap in the u32 table, between blockSize at 0x20 and
// collationMode at 0x28. The last field, at 0x70, ends at 0x74, which is 116, kHeaderSize.
constexpr uint32_t kVersionOffset = 0x24;
constexpr uint32_t kSubVersionOffset = 0x26;

}  // namespace

DictionaryHeader ParseHeader(const uint8_t* bytes) {
    // Value-initialized so that every member starts defined before the table fills it.
    DictionaryHeader header {};
    std::memcpy(header.magic, bytes, sizeof header.magic);
    ReadU32Fields(bytes, kU32Fields, &header);
    header.version = ReadU16LE(bytes + kVersionOffset);
    header.subVersion = ReadU16LE(bytes + kSubVersionOffset);
    return header;
}

void WriteHeader(const DictionaryHeader& header, uint8_t* bytes) {
    std::memcpy(bytes, header.magic, sizeof header.magic);
    WriteU32Fields(header, kU32Fields, bytes);
    WriteU16LE(bytes + kVersionOffset, header.version);
    WriteU16LE(bytes + kSubVersionOffset, header.subVersion);
}

TreeNode ParseTreeNode(const uint8_t* bytes) {
    // character sits at 0, count at 2 and link at 4, so a leaf's bit lands in the top bit of byte
    // 7.
    return TreeNode {ReadU16LE(bytes), ReadU16LE(bytes + 2), ReadU32LE(bytes + 4)};
}

void WriteTreeNode(const TreeNode& node, uint8_t* bytes) {
    WriteU16LE(bytes, node.character);
    WriteU16LE(bytes + 2, node.count);
    WriteU32LE(bytes + 4, node.link);
}

EntryRecord ParseEntryRecord(const uint8_t* bytes) {
    // keyOffset sits at byte 0 and dataOffset at byte 4.
    return EntryRecord {ReadU32LE(bytes), ReadU32LE(bytes + 4)};
}

void WriteEntryRecord(const EntryRecord& record, uint8_t* bytes) {
    WriteU32LE(bytes, record.keyOffset);
    WriteU32LE(bytes + 4, record.dataOffset);
}

}  // namespace lexstore
