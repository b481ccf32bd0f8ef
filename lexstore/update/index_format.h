// The index file of an updatable store: a 76-byte header, the user data and
// a table of 524-byte records. All integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lexstore {

constexpr uint32_t kIndexHeaderSize = 76;
constexpr uint8_t kIndexMagic[4] = {'W', 'H', 'X', 'U'};
constexpr uint32_t kIndexFormatNumber = 8;
constexpr uint16_t kIndexVersion = 0x1000;
constexpr uint16_t kIndexSubVersion = 1;
// Where the header keeps its checksum, which covers the header from
// kIndexChecksumStart on, then user data and records.
constexpr uint32_t kIndexChecksumOffset = 12;
constexpr uint32_t kIndexChecksumStart = 20;

// A flush keeps a complete index in a journal beside the index file, named
// as the index file with this after it, until the index file is rewritten.
constexpr char16_t kJournalSuffix[] = u"-journal";

constexpr uint32_t kKeyUnits = 256;  // a key of at most 255 units and its terminator
constexpr uint32_t kIndexRecordSize = 524;

struct IndexHeader {
    uint8_t magic[4];
    uint32_t indexFileSize;
    uint32_t spare1;
    uint32_t checksum;
    uint32_t spare2;
    uint32_t storeId;
    uint32_t formatNumber;
    uint16_t version;
    uint16_t subVersion;
    uint32_t collationMode;
    uint32_t extra;
    uint32_t recordCount;
    uint32_t maxKeyLength;
    uint32_t maxEntrySize;
    uint32_t spare3;
    uint32_t headerSize;
    uint32_t userDataOffset;
    uint32_t userDataSize;
    uint32_t recordTableOffset;
    uint32_t recordTableSize;
};

IndexHeader ParseIndexHeader(const uint8_t* bytes);
void WriteIndexHeader(const IndexHeader& header, uint8_t* bytes);

// An empty key marks a deleted record.
struct IndexRecord {
    char16_t key[kKeyUnits];
    uint32_t tag;
    uint32_t dataOffset;
    uint32_t dataSize;
};

IndexRecord ParseIndexRecord(const uint8_t* bytes);
void WriteIndexRecord(const IndexRecord& record, uint8_t* bytes);

// A record in memory has the layout of a record in the file, so that a
// record table is read and written as a whole.
static_assert(sizeof(IndexRecord) == kIndexRecordSize);
static_assert(offsetof(IndexRecord, tag) == 512 && offsetof(IndexRecord, dataOffset) == 516 &&
              offsetof(IndexRecord, dataSize) == 520);
// Puts the fields of count records read from a file in the machine's byte
// order; on a little-endian machine there is nothing to do.
void RecordsFromFileOrder(IndexRecord* records, size_t count);
// Writes count records as the file holds them, one after the other.
void WriteIndexRecords(const IndexRecord* records, size_t count, uint8_t* bytes);

// A 64-bit fingerprint of a whole index file, which any change of the file
// changes but for one chance in 2^64 (the 16-bit checksum stays the same
// for one in 65,536): the CRC-64 of the file's bytes with the checksum
// field moved to their end, so that a writer can take it while it writes
// the file and patches the checksum last. Pieces come in file order.
class IndexFingerprint {
public:
    void Add(const uint8_t* bytes, size_t size);
    // What the checksum field holds, when it was written after the pieces.
    void SetChecksum(uint32_t checksum);
    uint64_t Value() const;

private:
    uint64_t m_crc = 0;
    uint64_t m_at = 0;  // bytes added so far
    uint8_t m_checksum[4] = {};
};

// The header's sizes agree with each other and with the file's size.
bool HeaderFitsFile(const IndexHeader& header, uint64_t fileSize);
// A key ends within its 256 units; one that does not is damage.
bool KeyEnds(const char16_t* key);
// Whether a whole index file's bytes pass every check of opening a store:
// the header's sizes, the parts lying within the file, the checksum when
// there is one, and every key's end.
bool IsWholeIndex(const uint8_t* bytes, uint64_t size);

}  // namespace lexstore
