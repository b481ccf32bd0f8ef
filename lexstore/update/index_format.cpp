/*
 * Converts the index file's header and records between their little-endian byte layout and the
 * in-memory structs, fingerprints a whole file, and checks a file's bytes before a store opens it.
 * The header goes through a table of 32-bit field offsets plus two 16-bit version fields; a record
 * is 256 key units followed by three 32-bit fields. Because IndexRecord has the file's layout, a
 * little-endian machine copies whole record tables at once and only a big-endian one converts
 * field by field. IsWholeIndex chains the header's size checks, range checks, the CRC-16 and the
 * key terminators, stopping at the first failure.
 */
#include "update/index_format.h"

#include "format/byte_order.h"
#include "format/crc.h"

#include <bit>
#include <cstring>
#include <string>

namespace lexstore {
namespace {

// Offsets 4 to 72 in steps of four; offset 0 holds the magic and 28 and 30 the two 16-bit fields,
// so they are absent here. The last field ends at 76, the header's size.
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
    // Each unit is read on its own so a big-endian host gets the right values; 256 units of two
    // bytes end at 512, where the tag starts.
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
            // The struct holds raw file bytes on a big-endian host; copying them back out and
            // parsing rereads every field as little-endian.
            std::memcpy(bytes, &records[i], kIndexRecordSize);
            records[i] = ParseIndexRecord(bytes);
        }
    }
}

void WriteIndexRecords(const IndexRecord* records, size_t count, uint8_t* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        // Here the struct's bytes already equal the file's, so the whole table is one copy of
        // count times 524 bytes.
        std::memcpy(bytes, records, count * kIndexRecordSize);
    } else {
        for (size_t i = 0; i < count; ++i) WriteIndexRecord(records[i], bytes + i * kIndexRecordSize);
    }
}

void IndexFingerprint::Add(const uint8_t* bytes, size_t size) {
    constexpr uint64_t kFieldEnd = kIndexChecksumOffset + sizeof m_checksum;
    // The part before the checksum field, the field set aside, the rest.
    for (; size > 0 && m_at < kFieldEnd; ++bytes, --size, ++m_at) {
        if (m_at < kIndexChecksumOffset) {
            m_crc = Crc64Xz(bytes, 1, m_crc);
        } else {
            m_checksum[m_at - kIndexChecksumOffset] = *bytes;
        }
    }
    m_crc = Crc64Xz(bytes, size, m_crc);
    m_at += size;
}

void IndexFingerprint::SetChecksum(uint32_t checksum) { WriteU32LE(m_checksum, checksum); }

// The checksum bytes are folded in last, as though they stood after the file's final byte.
uint64_t IndexFingerprint::Value() const { return Crc64Xz(m_checksum, sizeof m_checksum, m_crc); }

bool HeaderFitsFile(const IndexHeader& header, uint64_t fileSize) {
    // Widened so the sum of three 32-bit sizes cannot wrap.
    const uint64_t parts = uint64_t {header.headerSize} + header.userDataSize + header.recordTableSize;
    // For example a 76-byte header, no user data and two records need a table of 1048 bytes and a
    // file of 1124.
    return std::memcmp(header.magic, kIndexMagic, sizeof kIndexMagic) == 0 && header.indexFileSize == fileSize &&
           parts == fileSize && uint64_t {header.recordCount} * kIndexRecordSize == header.recordTableSize;
}

bool KeyEnds(const char16_t* key) { return std::char_traits<char16_t>::find(key, kKeyUnits, u'\0') != nullptr; }

bool IsWholeIndex(const uint8_t* bytes, uint64_t size) {
    if (size < kIndexHeaderSize) return false;
    const IndexHeader header = ParseIndexHeader(bytes);
    if (!HeaderFitsFile(header, size)) return false;
    const bool hasUserData = header.userDataSize != 0, hasRecords = header.recordCount != 0;
    // Only parts with data have their offsets checked; an empty part's offset may hold anything.
    if ((hasUserData && uint64_t {header.userDataOffset} + header.userDataSize > size) ||
        (hasRecords && uint64_t {header.recordTableOffset} + header.recordTableSize > size)) {
        return false;
    }
    // A zero checksum means none is kept. Otherwise the CRC covers header bytes 20 to 75, then
    // user data, then records, each call seeded with the last.
    if (header.checksum != 0) {
        uint16_t crc = Crc16Arc(bytes + kIndexChecksumStart, kIndexHeaderSize - kIndexChecksumStart);
        if (hasUserData) crc = Crc16Arc(bytes + header.userDataOffset, header.userDataSize, crc);
        if (hasRecords) crc = Crc16Arc(bytes + header.recordTableOffset, header.recordTableSize, crc);
        if (crc != header.checksum) return false;
    }
    for (uint32_t i = 0; i < header.recordCount; ++i) {
        const uint8_t* key = bytes + header.recordTableOffset + uint64_t {i} * kIndexRecordSize;
        uint32_t unit = 0;
        while (unit < kKeyUnits && ReadU16LE(key + 2 * unit) != 0) ++unit;
        if (unit == kKeyUnits) return false;
    }
    return true;
}

}  // namespace lexstore
