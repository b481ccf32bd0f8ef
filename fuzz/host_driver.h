// Drives an open store through every slot of the binary interface, the way
// a host application does: information, keys and entries by index, lookups
// of the keys it read and of a few fixed probes, pattern searches, paging.
#pragma once

#include "lexstore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lexstore::fuzz {

struct HostQueries {
    // Dotted addresses to look up (IP-address dictionaries take no words:
    // a word would be resolved as a host name).
    std::vector<std::u16string> addresses;
};

void DriveHost(ILexStore& store, const HostQueries& queries);

// For a file that passed its whole-file check: every key and every entry is
// handed out; a slot that fails ends the run.
void ReadEveryEntry(ILexStore& store);

}  // namespace lexstore::fuzz
