#include "index_format.h"

#include "byte_order.h"

#include <bit>
#include <cstring>

namespace lexstore {
namespace {

constexpr U32Field<IndexHeader> kU32Fields[] = {
    {4, &IndexHeader::indexFileSize},   {8, &IndexHeader::spare1},
    {12, &IndexHeader::checksum},       {16, &IndexHeader::spare2},
    {20, &IndexHeader::storeId},        {24, &IndexHeader::formatNumber},
    {32, &IndexHeader::collationMode},  {36, &IndexHeader::extra},
    {40, &IndexHeader::recordCount},    {44, &IndexHeader::maxKeyLength},
    {48, &IndexHeader::maxEntrySize},   {52, &IndexHeader::spare3},
    {56, &IndexHeader::headerSize},     {60, &IndexHeader::userDataOffset},
    {64, &IndexHeader::userDataSize},   {68, &IndexHeader::recordTableOffset},
    {72, &IndexHeader::recordTableSize},
};
constexpr uint32_t kVersionOffset = 28;
constexpr uint32_t kSubVersionOffset = 30;
constexpr uint32_t kTagOffset = 512;

}  // namespace

IndexHeader ParseIndexHeader(const uint8_t* bytes) {
    IndexHeader header {};
    std::memcpy(header.magic, bytes, sizeof header.magic);
    ReadU32Fields(bytes, kU32Fields, &header);
    header.version = ReadU16LE(bytes + kVersionOffset);
    header.subVersion = ReadU16LE(bytes + kSubVersionOffset);
    return header;
}

void WriteIndexHeader(const IndexHeader& header, uint8_t* bytes) {
    std::memcpy(bytes, header.magic, sizeof header.magic);
    WriteU32Fields(header, kU32Fields, bytes);
    WriteU16LE(bytes + kVersionOffset, header.version);
    WriteU16LE(bytes + kSubVersionOffset, header.subVersion);
}

IndexRecord ParseIndexRecord(const uint8_t* bytes) {
    IndexRecord record {};
    for (uint32_t i = 0; i < kKeyUnits; ++i) record.key[i] = static_cast<char16_t>(ReadU16LE(bytes + 2 * i));
    record.tag = ReadU32LE(bytes + kTagOffset);
    record.dataOffset = ReadU32LE(bytes + kTagOffset + 4);
    record.dataSize = ReadU32LE(bytes + kTagOffset + 8);
    return record;
}

void WriteIndexRecord(const IndexRecord& record, uint8_t* bytes) {
    for (uint32_t i = 0; i < kKeyUnits; ++i) WriteU16LE(bytes + 2 * i, record.key[i]);
    WriteU32LE(bytes + kTagOffset, record.tag);
    WriteU32LE(bytes + kTagOffset + 4, record.dataOffset);
    WriteU32LE(bytes + kTagOffset + 8, record.dataSize);
}

void RecordsFromFileOrder(IndexRecord* records, size_t count) {
    if constexpr (std::endian::native != std::endian::little) {
        for (size_t i = 0; i < count; ++i) {
            uint8_t bytes[kIndexRecordSize];
            std::memcpy(bytes, &records[i], kIndexRecordSize);
            records[i] = ParseIndexRecord(bytes);
        }
    }
}

void RecordsToFileOrder(IndexRecord* records, size_t count) {
    if constexpr (std::endian::native != std::endian::little) {
        for (size_t i = 0; i < count; ++i) {
            uint8_t bytes[kIndexRecordSize];
            WriteIndexRecord(records[i], bytes);
            std::memcpy(&records[i], bytes, kIndexRecordSize);
        }
    }
}

}  // namespace lexstore
