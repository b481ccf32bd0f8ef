// The entries and the range block of an IP-address dictionary.
#include "lexbuild/ip_dictionary.h"

#include "format/byte_order.h"
#include "format/crc.h"
#include "format/dictionary_format.h"
#include "lexbuild/dictionary_writer.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace lexbuild {

using lexstore::WriteU32LE;

// Builds the entry text: the placeholder twice, each wrapped in a CDATA section between its own
// pair of fixed tags, and then the range's text appended unchanged.
std::u16string IpEntryText(const std::u16string& placeholder, const std::u16string& text) {
    return u"<\u5355\u8BCD><![CDATA[" + placeholder + u"]]></\u5355\u8BCD>" +
           u"<\u5355\u8BCD\u539F\u578B><![CDATA[" + placeholder + u"]]></\u5355\u8BCD\u539F\u578B>" +
           text;
}

// Only the starts are kept and sorted ascending; equal starts stay as separate values, and the
// ranges vector is left in its own order.
std::vector<uint32_t> SortedStarts(const std::vector<IpRange>& ranges) {
    std::vector<uint32_t> starts;
    for (const IpRange& range : ranges) starts.push_back(range.start);
    std::sort(starts.begin(), starts.end());
    return starts;
}

std::vector<SourceEntry> IpEntries(const std::vector<IpRange>& ranges) {
    std::vector<SourceEntry> entries;
    for (const IpRange& range : ranges) {
        SourceEntry entry;
        const std::string decimal = std::to_string(range.start);
        entry.key.assign(decimal.begin(), decimal.end());
        // The text keeps its terminator: the engine patches it in place
        // and needs to know where it ends.
        const std::u16string text = IpEntryText(entry.key, range.text) + u'\0';
        // Each UTF-16 unit is stored low byte first, which makes the content UTF-16LE; 'A'
        // (0x0041) becomes the bytes 0x41, 0x00.
        for (char16_t unit : text) {
            entry.content.push_back(static_cast<uint8_t>(unit));
            entry.content.push_back(static_cast<uint8_t>(unit >> 8));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The block is zero-filled first, so any padding stays zero. It holds the total size at offset 0,
// the marker at 4, the count and the 4-byte starts at the format's offsets, and the CRC in the
// last four bytes.
std::vector<uint8_t> RangeBlock(const std::vector<uint32_t>& starts) {
    const uint64_t blockSize = lexstore::RangeBlockSize(starts.size());
    std::vector<uint8_t> rangeBlock(static_cast<size_t>(blockSize), 0);
    WriteU32LE(rangeBlock.data(), static_cast<uint32_t>(blockSize));
    std::memcpy(rangeBlock.data() + 4, lexstore::kRangeBlockMarker, sizeof lexstore::kRangeBlockMarker);
    WriteU32LE(rangeBlock.data() + lexstore::kRangeCountOffset, static_cast<uint32_t>(starts.size()));
    for (size_t k = 0; k < starts.size(); ++k) {
        WriteU32LE(rangeBlock.data() + lexstore::kRangeStartsOffset + 4 * k, starts[k]);
    }
    // The CRC covers every byte before the last four, including the size, marker, count and
    // padding, so it has to be written after all of them.
    WriteU32LE(rangeBlock.data() + blockSize - 4,
               lexstore::Crc32(rangeBlock.data(), static_cast<size_t>(blockSize - 4)));
    return rangeBlock;
}

}  // namespace lexbuild
