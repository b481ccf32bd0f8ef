// Dictionaries for the engine's tests, made by the compiler and damaged on
// purpose where a test needs it.
#pragma once

#include "format/dictionary_format.h"
#include "lexbuild/dictionary_writer.h"
#include "support/temp_dir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lexstore::testing {

lexbuild::SourceEntry TextEntry(const std::u16string& key, const std::u16string& text,
                                uint32_t tag = 0);

// Compiles entries (or ranges) and fails the test on a compiler error.
std::vector<uint8_t> Compile(const std::vector<lexbuild::SourceEntry>& entries,
                             const lexbuild::BuildOptions& options = {});
std::vector<uint8_t> CompileIp(const std::vector<lexbuild::IpRange>& ranges,
                               const lexbuild::BuildOptions& options = {});

// Header access on a file image.
DictionaryHeader HeaderOf(const std::vector<uint8_t>& file);
void PutHeader(std::vector<uint8_t>& file, const DictionaryHeader& header);
// Recomputes the header checksum after a deliberate change, so that only the
// change itself is wrong.
void Resign(std::vector<uint8_t>& file);

std::u16string WriteDictionary(const TempDir& dir, const std::string& name,
                               const std::vector<uint8_t>& file);

// True when no handle of this process holds the file.
bool FileIsUnused(const std::u16string& path);

}  // namespace lexstore::testing
