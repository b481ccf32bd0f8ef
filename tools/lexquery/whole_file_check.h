// Checks of a whole dictionary or store file with the engines' own format
// code: for verify, and to say where a file that failed a query is damaged.
#pragma once

#include "format/file_check.h"

#include <string>

namespace lexquery {

// A file with the dictionary magic is checked as a compiled dictionary; any
// other is taken for a store's data file, whose index lies beside it.
lexstore::FileCheck CheckWholeFile(const std::string& file);

// What a query that failed on file tells the user: where the check finds
// the damage ("damaged (block 3 at offset 4096; lexquery FILE verify shows
// more)"), or that the file could not be read when the check passes.
std::string DamageMessage(const std::string& file);

}  // namespace lexquery
