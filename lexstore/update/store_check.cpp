/*
 * Checks an updatable store's index bytes against the length of its data file, and reports either
 * the first problem found, as "place: problem", or a summary of the store. CheckStore first checks
 * the header's sizes, offsets and optional checksum, then every record's key and data range, then
 * that no two live records have the same key. Each check relies on the ones before it, so the
 * first failure ends the call. CheckStoreWithJournal uses IsWholeIndex to choose whether the index
 * or the journal of an interrupted flush is checked, and adds what the next writable open would do
 * with them.
 */
#include "update/store_check.h"

#include "format/crc.h"
#include "update/index_format.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace lexstore {
namespace {

// The result carries only the problem; its summary keeps a default FileCheck's value.
FileCheck Failed(const std::string& place, const std::string& problem) {
    FileCheck check;
    check.problem = place + ": " + problem;
    return check;
}

}  // namespace

// index must point at indexSize readable bytes; later reads through it stay within them only
// because each earlier check passed.
FileCheck CheckStore(const uint8_t* index, uint64_t indexSize, uint64_t dataFileSize) {
    if (indexSize < kIndexHeaderSize) {
        return Failed("index file", Number(indexSize) + " bytes, too short for the " + Number(kIndexHeaderSize) +
                                        "-byte header");
    }
    const IndexHeader header = ParseIndexHeader(index);
    if (std::memcmp(header.magic, kIndexMagic, sizeof kIndexMagic) != 0) return Failed("index header", "no WHXU magic");
    if (header.indexFileSize != indexSize) {
        return Failed("index header indexFileSize",
                      Number(header.indexFileSize) + ", but the file has " + Number(indexSize) + " bytes");
    }
    // The sum is taken in 64 bits so three 32-bit sizes cannot wrap: a header of 100 bytes, 20 of
    // user data and no table must come to a file of exactly 120 bytes.
    const uint64_t parts = uint64_t {header.headerSize} + header.userDataSize + header.recordTableSize;
    if (parts != indexSize) {
        return Failed("index header", "header, user data and record table add up to " + Number(parts) +
                                          " bytes, not the file's " + Number(indexSize));
    }
    // Multiplying in 64 bits keeps a huge record count from wrapping round to a table size that
    // seems to match.
    if (uint64_t {header.recordCount} * kIndexRecordSize != header.recordTableSize) {
        return Failed("index header recordTableSize", Number(header.recordTableSize) + " bytes do not hold " +
                                                          Number(header.recordCount) + " records");
    }
    // Sizes that add up do not place the parts, so each part's offset is also checked against the
    // file's end.
    if (uint64_t {header.userDataOffset} + header.userDataSize > indexSize) {
        return Failed("index header userDataOffset", "the user data at " + Number(header.userDataOffset) +
                                                         " runs past the end of the file");
    }
    if (uint64_t {header.recordTableOffset} + header.recordTableSize > indexSize) {
        return Failed("index header recordTableOffset", "the record table at " + Number(header.recordTableOffset) +
                                                            " runs past the end of the file");
    }
    const uint8_t* userData = index + header.userDataOffset;
    const uint8_t* table = index + header.recordTableOffset;
    // A zero checksum means none is stored, and LoadStore skips it too; otherwise the CRC runs
    // over the header from kIndexChecksumStart, then the user data, then the table, in LoadStore's
    // order.
    if (header.checksum != 0) {
        uint16_t crc = Crc16Arc(index + kIndexChecksumStart, kIndexHeaderSize - kIndexChecksumStart);
        crc = Crc16Arc(userData, header.userDataSize, crc);
        crc = Crc16Arc(table, header.recordTableSize, crc);
        if (crc != header.checksum) {
            return Failed("index header checksum", "stored " + Hex(header.checksum) + ", the index gives " + Hex(crc));
        }
    }

    struct Key {
        std::u16string text;
        uint32_t record;
    };
    std::vector<Key> keys;
    for (uint32_t r = 0; r < header.recordCount; ++r) {
        const IndexRecord record = ParseIndexRecord(table + uint64_t {kIndexRecordSize} * r);
        const std::string place = "record " + Number(r);
        // find gives null when none of the kKeyUnits units is a NUL.
        const char16_t* end = std::char_traits<char16_t>::find(record.key, kKeyUnits, u'\0');
        if (end == nullptr) return Failed(place, "the key does not end within its " + Number(kKeyUnits) + " units");
        const std::u16string key(record.key, end);
        // Summed in 64 bits, so an offset near the top of the 32-bit range cannot wrap and seem to
        // fit.
        if (uint64_t {record.dataOffset} + record.dataSize > dataFileSize) {
            return Failed(place + ", " + QuotedKey(key),
                          Number(record.dataSize) + " bytes of data at offset " + Number(record.dataOffset) +
                              " run past the end of the data file (" + Number(dataFileSize) + " bytes)");
        }
        if (!key.empty()) keys.push_back({key, r});  // an empty key is a deleted record
    }
    // An identical key twice: a lookup would find either record.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.text < b.text; });
    // Sorting by code units puts identical keys side by side, so checking neighbours finds every
    // repeat; keys that only the store's comparator counts as equal pass.
    for (size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].text == keys[i - 1].text) {
            // The sort does not keep record order, so the report names the later record as the
            // repeat.
            const uint32_t first = std::min(keys[i - 1].record, keys[i].record);
            const uint32_t second = std::max(keys[i - 1].record, keys[i].record);
            return Failed("record " + Number(second), "holds the key " + QuotedKey(keys[i].text) +
                                                          " of record " + Number(first) + " again");
        }
    }
    FileCheck check;
    check.summary = "updatable store, " + Number(header.recordCount) + " records, " + Number(header.userDataSize) +
                    " bytes of user data, data file of " + Number(dataFileSize) + " bytes";
    return check;
}

FileCheck CheckStoreWithJournal(const uint8_t* index, uint64_t indexSize, const uint8_t* journal,
                                uint64_t journalSize, uint64_t dataFileSize) {
    // Which file loads decides which file the next open would use.
    const bool indexLoads = IsWholeIndex(index, indexSize);
    if (!indexLoads && !IsWholeIndex(journal, journalSize)) {
        // With neither loading, the index's own checks give the detail when they find one, and the
        // journal's state is appended.
        FileCheck check = CheckStore(index, indexSize, dataFileSize);
        if (check.Passed()) check.problem = "index file: does not load";  // what the checks above do not see
        check.problem += "; the journal of an interrupted flush beside it does not load either";
        return check;
    }
    // A loading index is preferred, as a writable open keeps it and discards the journal.
    FileCheck check = indexLoads ? CheckStore(index, indexSize, dataFileSize)
                                 : CheckStore(journal, journalSize, dataFileSize);
    if (!check.Passed()) {
        // The prefix makes the problem name the journal rather than the index file.
        if (!indexLoads) check.problem = "journal " + check.problem;
        return check;
    }
    check.summary += indexLoads ? "; a flush was interrupted before it rewrote the index: the next writable open "
                                  "keeps this index and removes the flush's journal"
                                : "; a flush was interrupted while it rewrote the index: this is the index of its "
                                  "journal, which the next writable open puts in place of the index file";
    return check;
}

}  // namespace lexstore
