// Compiles entries into a compiled dictionary file, into memory or
// streamed to a file.
#pragma once

#include "lexbuild/source_readers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lexbuild {

// The longest key lexbuild writes, in UTF-16 units.
constexpr uint32_t kLongestKeyAllowed = 0xFFFF;

struct BuildOptions {
    uint32_t codec = 1;               // 0: blocks stored as is, 1: zlib
    uint32_t blockSize = 4096;        // bytes of logical image per block
    uint32_t bucketSize = 32;         // key records a leaf of the index tree may name
    uint32_t minScanRecords = 1;      // lower bound of one read of the key scan
    uint32_t maxKeyLength = 0;        // longer keys are refused; 0: as long as the longest key
    bool checksum = true;             // header CRC-16 over header and user data
    std::vector<uint8_t> userData;
    uint32_t dictionaryId = 0;
    uint32_t extra = 0;
    uint32_t collationMode = 0;
    uint32_t localeId = 0x0409;
    // Called now and then during long phases: what is done, how far, out of how much.
    std::function<void(const char* phase, uint64_t done, uint64_t total)> progress;
};

// Where the compiled file goes. The header and the block table are known
// only once every block is stored, so they are written over their
// placeholders at the end.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool Append(const uint8_t* bytes, size_t size) = 0;
    virtual bool Overwrite(uint64_t offset, const uint8_t* bytes, size_t size) = 0;
    virtual uint64_t Size() const = 0;
    // What a failed Append or Overwrite reports: where the bytes were to go
    // and that they could not be written there.
    virtual std::string WriteFailure() const = 0;
};

class MemorySink final : public ByteSink {
public:
    explicit MemorySink(std::vector<uint8_t>* file) : m_file(*file) { m_file.clear(); }
    bool Append(const uint8_t* bytes, size_t size) override {
        m_file.insert(m_file.end(), bytes, bytes + size);
        return true;
    }
    bool Overwrite(uint64_t offset, const uint8_t* bytes, size_t size) override {
        std::copy(bytes, bytes + size, m_file.begin() + static_cast<ptrdiff_t>(offset));
        return true;
    }
    uint64_t Size() const override { return m_file.size(); }
    std::string WriteFailure() const override { return "memory: cannot write"; }

private:
    std::vector<uint8_t>& m_file;
};

// Sorts the entries into key order and writes the whole file. Fails, with a
// message, on no entries, identical keys, keys that are too long or hold a
// NUL (each named with its origin), a dictionary too large for the
// format, or a sink that fails (its WriteFailure).
bool BuildDictionary(const EntrySource& source, const BuildOptions& options, ByteSink* sink,
                     std::string* error);
bool BuildDictionary(const std::vector<SourceEntry>& entries, const BuildOptions& options,
                     std::vector<uint8_t>* file, std::string* error);

// An IP-address dictionary: one entry per range, keyed by the decimal text of
// the range's start, its content the terminated UTF-16LE IpEntryText,
// followed by the range block.
bool BuildIpDictionary(const std::vector<IpRange>& ranges, const BuildOptions& options,
                       ByteSink* sink, std::string* error);
bool BuildIpDictionary(const std::vector<IpRange>& ranges, const BuildOptions& options,
                       std::vector<uint8_t>* file, std::string* error);

// The entry text of an IP range: the word and base-form elements, whose
// placeholder the engine replaces with the queried address, then the text.
std::u16string IpEntryText(const std::u16string& placeholder, const std::u16string& text);

}  // namespace lexbuild
