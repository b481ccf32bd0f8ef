// What the reader tests share: writing an input file, and entries as tuples to compare.
#pragma once

#include "lexbuild/source_readers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/utf.h"
#include "support/temp_dir.h"

namespace lexbuild {

// Tuples print field by field when an expectation fails.
using EntryTuple = std::tuple<std::u16string, uint32_t, std::vector<uint8_t>>;

// The readers take UTF-8 paths.
inline std::string Write(const lexstore::testing::TempDir& dir, std::string_view name, std::string_view bytes) {
    return lexstore::tools::Utf16ToUtf8(dir.WriteFile(name, bytes));
}

inline std::vector<uint8_t> Le(std::u16string_view text) {
    std::vector<uint8_t> bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

inline std::vector<EntryTuple> AsTuples(const std::vector<SourceEntry>& entries) {
    std::vector<EntryTuple> tuples;
    for (const SourceEntry& entry : entries) tuples.emplace_back(entry.key, entry.tag, entry.content);
    return tuples;
}

}  // namespace lexbuild
