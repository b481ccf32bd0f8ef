// Compiles entries into a compiled dictionary file, in memory.
#pragma once

#include "source_readers.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lexbuild {

struct BuildOptions {
    uint32_t codec = 1;               // 0: blocks stored as is, 1: zlib
    uint32_t blockSize = 4096;        // bytes of logical image per block
    uint32_t bucketSize = 32;         // key records a leaf of the index tree may name
    uint32_t minScanRecords = 16;     // lower bound of one read of the key scan
    uint32_t maxKeyLength = 255;      // longer keys are refused
    bool checksum = true;             // header CRC-16 over header and user data
    std::vector<uint8_t> userData;
    uint32_t dictionaryId = 0;
    uint32_t extra = 0;
    uint32_t collationMode = 0;
    uint32_t localeId = 0x0409;
    // Called now and then during long phases: what is done, how far, out of how much.
    std::function<void(const char* phase, uint64_t done, uint64_t total)> progress;
};

// Sorts the entries into key order and writes the whole file. Fails, with a
// message, on no entries, identical keys, keys that are too long or hold a
// NUL, or a dictionary too large for the format.
bool BuildDictionary(std::vector<SourceEntry> entries, const BuildOptions& options,
                     std::vector<uint8_t>* file, std::string* error);

// An IP-address dictionary: one entry per range, keyed by the decimal text of
// the range's start, its content the terminated UTF-16LE IpEntryText,
// followed by the range block.
bool BuildIpDictionary(const std::vector<IpRange>& ranges, const BuildOptions& options,
                       std::vector<uint8_t>* file, std::string* error);

// The entry text of an IP range: the word and base-form elements, whose
// placeholder the engine replaces with the queried address, then the text.
std::u16string IpEntryText(const std::u16string& placeholder, const std::u16string& text);

}  // namespace lexbuild
