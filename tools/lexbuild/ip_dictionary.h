// An IP-address dictionary's own parts: an entry per range, keyed by its start, and the range block.
#pragma once

#include "lexbuild/source_readers.h"

#include <cstdint>
#include <vector>

namespace lexbuild {

// The ranges' starts in ascending order.
std::vector<uint32_t> SortedStarts(const std::vector<IpRange>& ranges);

// One entry per range, keyed by the decimal text of its start, its content
// the terminated UTF-16LE IpEntryText.
std::vector<SourceEntry> IpEntries(const std::vector<IpRange>& ranges);

// The range block of the sorted starts, with its size, marker and CRC-32.
std::vector<uint8_t> RangeBlock(const std::vector<uint32_t>& starts);

}  // namespace lexbuild
