// Checks the entries' keys and puts the entries in the order of their keys.
#pragma once

#include "lexbuild/dictionary_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lexbuild {

// The entries' indices in key order, after checking the keys. Fails, with a
// message naming the entry's origin where it has one, on no entries, too
// many, a key too long or holding a NUL, or two identical keys.
bool SortAndCheckKeys(const EntrySource& source, const BuildOptions& options, std::vector<uint32_t>* order,
                      std::string* error);

}  // namespace lexbuild
