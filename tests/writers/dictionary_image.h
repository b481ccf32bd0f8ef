// Compiled dictionaries written from the file layout alone, for the readers'
// tests: layouts, record forms and block sizes that the compiler never
// produces. Shares no code with the compiler or with the engine, so that a
// mistake made by both cannot hide.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lexstore::writers {

struct DictionaryEntry {
    std::u16string key;
    uint32_t tag = 0;
    std::vector<uint8_t> content;
};

struct IpRangeEntry {
    uint32_t start = 0;  // first address of the range, first octet highest
    uint32_t tag = 0;
    std::vector<uint8_t> content;
};

struct DictionaryLayout {
    uint32_t codec = 1;  // 0: blocks stored as they are; 1: each block one zlib stream
    int zlibLevel = 6;
    uint32_t blockSize = 4096;
    // Keys one leaf of the index tree may cover; 1 splits the tree down to
    // single keys wherever the keys differ by more than case.
    uint32_t mostKeysPerLeaf = 8;
    uint32_t minScanRecords = 1;
    std::vector<uint8_t> userData;
    bool checksum = true;
    // Areas in the image as data, keys, entry table, tree instead of the
    // other way round.
    bool areasReversed = false;
    // Data records in the reverse of entry order, so that the first entry's
    // record ends the data area.
    bool recordsReversed = false;
    // Entries with the same content and tag point to one data record.
    bool shareRecords = false;
    // Image bytes after the last area; with 0 the last area ends the image.
    uint32_t imageSlack = 0;
    uint32_t dictionaryId = 0x5EED0001;
    uint32_t extra = 0;
    uint32_t localeId = 0x0409;
    uint32_t collationMode = 0;
};

// The order of keys in a compiled dictionary: A-Z read as a-z, then code
// unit by code unit, a shorter key before any key it begins.
bool KeyBefore(const std::u16string& first, const std::u16string& second);

// A plain dictionary of the entries, which must come in key order (entry i
// is the i-th); throws std::invalid_argument when they do not.
std::vector<uint8_t> WriteDictionary(const std::vector<DictionaryEntry>& entries,
                                     const DictionaryLayout& layout = {});

// An IP-address dictionary of the ranges, which must come in ascending order
// of their starts. Each range's key is its start in decimal; the entries are
// numbered in the order of those keys.
std::vector<uint8_t> WriteIpDictionary(const std::vector<IpRangeEntry>& ranges,
                                       const DictionaryLayout& layout = {});

// The decimal text of an address, as an IP-address dictionary keys it.
std::u16string DecimalKey(uint32_t address);

// UTF-16LE bytes of text, with the terminating 0 unit when asked.
std::vector<uint8_t> Utf16Bytes(const std::u16string& text, bool terminated = false);

}  // namespace lexstore::writers
