// Writes the compiled file from its layout: header, user data, stored image and range block.
#pragma once

#include "lexbuild/dictionary_writer.h"
#include "lexbuild/image_layout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lexbuild {

// Writes header, user data and stored image; rangeBlock is appended for IP
// dictionaries. The data records are asked of the source as they are stored.
bool WriteFile(const EntrySource& source, const Layout& layout, uint32_t entryCount, const BuildOptions& options,
               const std::vector<uint8_t>& rangeBlock, ByteSink* sink, std::string* error);

}  // namespace lexbuild
