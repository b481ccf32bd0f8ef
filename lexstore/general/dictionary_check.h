// Checks a whole compiled dictionary against what the read-only engine relies
// on, and names the first place that fails. The engine itself looks at the
// tree, the tables and the records only when a query reaches them, and a
// damaged part then answers with whatever its bytes say.
#pragma once

#include "format/file_check.h"

#include <cstdint>

namespace lexstore {

// file holds the whole file. Checked in this order: the header's sizes and
// checksum, the block-size table, the range block of an IP-address
// dictionary, every block decoding to exactly its length, the four areas
// lying inside the logical image, the key records (terminated, not longer
// than maxKeyLength, numbered in order, ascending ignoring case, none
// twice), the entry
// table pointing at them and at data records that fit the data area, the
// index tree (children in order, leaves covering the key records in order,
// each bucket's keys beginning with the leaf's prefix) and the ranges'
// entries.
FileCheck CheckDictionary(const uint8_t* file, uint64_t size);

}  // namespace lexstore
