/*
 * Builds compiled-dictionary byte images for reader tests. Compose turns sorted entries into four
 * areas (index tree, entry table, key records, data records), joins them into one image after the
 * header and user data, cuts that image into blocks that are stored raw or each zlib-compressed,
 * and fills the header. WriteDictionary and WriteIpDictionary check the input order, call Compose,
 * write the file size at 0x04 through MainPart and optionally sign the header with Sign. The IP
 * variant also appends a range block with its own CRC-32. The fixed order of those steps is what
 * keeps the checksum and the size fields consistent.
 */
#include "writers/dictionary_image.h"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace lexstore::writers {
namespace {

// The header is always 116 bytes. A node is 8 bytes: unit, count and link. The top bit of a link
// marks a leaf, whose low bits are then a key-area offset instead of a tree offset.
constexpr uint32_t kHeaderBytes = 116;
constexpr uint32_t kNodeBytes = 8;
constexpr uint32_t kLeafBit = 0x80000000u;

// Little-endian, and only the low 16 bits of value are kept.
void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Grows the vector first and then writes in place, so 0x01020304 appends the bytes 04 03 02 01.
void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
    out.resize(out.size() + 4);
    PutU32(out, out.size() - 4, value);
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// CRC-16/ARC bit by bit, from its definition: reflected polynomial 0xA001,
// initial value 0, no final XOR.
uint32_t Crc16Arc(const uint8_t* bytes, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

// Folds only ASCII A-Z, by adding 32 ('A' 0x41 becomes 'a' 0x61). A unit such as U+00C4 stays as
// it is, so it sorts after every ASCII letter.
char16_t Folded(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit; }

// A key's unit at a depth as the tree sees it: 0 past the key's end.
char16_t FoldedAt(const std::u16string& key, size_t depth) {
    return depth < key.size() ? Folded(key[depth]) : u'\0';
}

// count is the number of children for an inner node, or the number of consecutive key records for
// a leaf. link is the byte offset of the first child within the tree area, or kLeafBit with the
// key-area offset of the first key.
struct Node {
    char16_t character = 0;
    uint32_t count = 0;
    uint32_t link = 0;
};

// Builds the index tree over keys already in order: each inner node's
// children are the distinct folded units at the next depth, in ascending
// order, the end of a key (unit 0) first; a group small enough, or one of
// keys that end there, becomes a leaf naming its run of key records.
class TreeBuilder {
public:
    TreeBuilder(const std::vector<std::u16string>& keys, const std::vector<uint32_t>& keyOffsets,
                uint32_t mostKeysPerLeaf)
        : m_keys(keys), m_keyOffsets(keyOffsets), m_mostKeysPerLeaf(std::max<uint32_t>(mostKeysPerLeaf, 1)) {}

    // Node 0 is reserved for the root and filled only after Children has appended every other
    // node, because its link must name the run that Children returns.
    std::vector<Node> Build() {
        m_nodes.assign(1, Node {});
        if (m_keys.empty()) {
            // Nothing to find: the root's one child is an empty leaf.
            m_nodes[0] = {0, 1, kNodeBytes};
            m_nodes.push_back({0, 0, kLeafBit});
            return m_nodes;
        }
        const auto [count, link] = Children(0, m_keys.size(), 0);
        m_nodes[0] = {0, count, link};
        return m_nodes;
    }

private:
    // Groups runs of keys whose folded unit at this depth is equal. This only works because the
    // keys are sorted by KeyBefore, which puts equal folded units next to each other. Example with
    // a leaf size of 1: "Apple" and "apple" fold equal at every depth, so they reach depth 5
    // together, where the unit-0 group makes one leaf of 2 keys.
    std::pair<uint32_t, uint32_t> Children(size_t first, size_t end, size_t depth) {
        std::vector<std::pair<size_t, size_t>> groups;
        for (size_t i = first; i < end; ++i) {
            if (groups.empty() || FoldedAt(m_keys[i], depth) != FoldedAt(m_keys[groups.back().first], depth)) {
                groups.push_back({i, i + 1});
            } else {
                groups.back().second = i + 1;
            }
        }
        // The sibling run is reserved before any recursion, so siblings sit next to each other and
        // deeper nodes follow them. Nodes are written back by index, because recursion may resize
        // m_nodes and move its storage.
        const size_t at = m_nodes.size();
        m_nodes.resize(at + groups.size());
        for (size_t g = 0; g < groups.size(); ++g) {
            const auto [from, to] = groups[g];
            // The unit as the first key spells it: the engine folds both sides.
            const char16_t unit = depth < m_keys[from].size() ? m_keys[from][depth] : u'\0';
            Node node;
            // Keys that end here are the same key after folding, so there is no deeper unit to
            // split on and they always form a leaf, whatever their number. A leaf's keys are
            // consecutive in the key area because key records are laid out in entry order.
            if (unit == 0 || to - from <= m_mostKeysPerLeaf) {
                node = {unit, static_cast<uint32_t>(to - from), kLeafBit | m_keyOffsets[from]};
            } else {
                const auto [count, link] = Children(from, to, depth + 1);
                node = {unit, count, link};
            }
            m_nodes[at + g] = node;
        }
        // The link is in bytes: a run that starts at node index 1 gives 8.
        return {static_cast<uint32_t>(groups.size()), static_cast<uint32_t>(at * kNodeBytes)};
    }

    const std::vector<std::u16string>& m_keys;
    const std::vector<uint32_t>& m_keyOffsets;
    uint32_t m_mostKeysPerLeaf;
    std::vector<Node> m_nodes;
};

// Codec 0 copies the block unchanged. Codec 1 compresses each block on its own into a separate
// zlib stream, sizing the buffer with compressBound and then shrinking it to what compress2
// reported.
std::vector<uint8_t> StoredBlock(const uint8_t* bytes, uint32_t size, const DictionaryLayout& layout) {
    if (layout.codec == 0) return {bytes, bytes + size};
    uLongf capacity = compressBound(size);
    std::vector<uint8_t> stored(capacity);
    if (compress2(stored.data(), &capacity, bytes, size, layout.zlibLevel) != Z_OK) {
        throw std::runtime_error("zlib refused a block");
    }
    stored.resize(capacity);
    return stored;
}

struct Image {
    std::vector<uint8_t> header = std::vector<uint8_t>(kHeaderBytes, 0);
    std::vector<uint8_t> body;  // user data, block table, stored blocks
};

// Lays out the four areas, cuts the image into blocks and fills the header.
Image Compose(const std::vector<DictionaryEntry>& entries, const DictionaryLayout& layout, uint16_t version,
              uint16_t subVersion) {
    // A block size of 0 would divide by zero when the block count is computed below.
    if (layout.blockSize == 0 || layout.codec > 1) throw std::invalid_argument("no such block layout");
    std::vector<std::u16string> keys;
    for (const DictionaryEntry& entry : entries) keys.push_back(entry.key);

    std::vector<uint8_t> keyArea;
    std::vector<uint32_t> keyOffsets;
    uint32_t longestKey = 0;
    // A key record is the key in UTF-16LE with a terminating 0 unit, then the entry index as a
    // u32. For example, "b" at index 2 gives 62 00 00 00 02 00 00 00.
    for (size_t i = 0; i < keys.size(); ++i) {
        keyOffsets.push_back(static_cast<uint32_t>(keyArea.size()));
        Append(keyArea, Utf16Bytes(keys[i], true));
        AppendU32(keyArea, static_cast<uint32_t>(i));
        longestKey = std::max<uint32_t>(longestKey, static_cast<uint32_t>(keys[i].size()));
    }

    std::vector<uint8_t> dataArea;
    std::vector<uint32_t> dataOffsets(entries.size());
    std::map<std::pair<uint32_t, std::vector<uint8_t>>, uint32_t> written;
    uint32_t largestEntry = 0;
    // A data record is the content length and the tag, each a u32, then the content. With
    // recordsReversed the last entry is written first, but dataOffsets stays indexed by entry.
    // When records are shared, later duplicates take the offset of the first record written, and
    // largestEntry still counts their size.
    for (size_t n = 0; n < entries.size(); ++n) {
        const size_t i = layout.recordsReversed ? entries.size() - 1 - n : n;
        const DictionaryEntry& entry = entries[i];
        largestEntry = std::max<uint32_t>(largestEntry, static_cast<uint32_t>(entry.content.size()));
        const auto shared = written.find({entry.tag, entry.content});
        if (layout.shareRecords && shared != written.end()) {
            dataOffsets[i] = shared->second;
            continue;
        }
        dataOffsets[i] = static_cast<uint32_t>(dataArea.size());
        written[{entry.tag, entry.content}] = dataOffsets[i];
        AppendU32(dataArea, static_cast<uint32_t>(entry.content.size()));
        AppendU32(dataArea, entry.tag);
        Append(dataArea, entry.content);
    }

    // 8 bytes per entry: the key offset within the key area, then the data offset within the data
    // area.
    std::vector<uint8_t> entryTable;
    for (size_t i = 0; i < entries.size(); ++i) {
        AppendU32(entryTable, keyOffsets[i]);
        AppendU32(entryTable, dataOffsets[i]);
    }

    std::vector<uint8_t> tree;
    for (const Node& node : TreeBuilder(keys, keyOffsets, layout.mostKeysPerLeaf).Build()) {
        tree.resize(tree.size() + kNodeBytes);
        PutU16(tree, tree.size() - 8, node.character);
        PutU16(tree, tree.size() - 6, node.count);
        PutU32(tree, tree.size() - 4, node.link);
    }

    // Area starts are given as positions in the unpacked file, counting the header and user data
    // that come before the image.
    const uint32_t base = kHeaderBytes + static_cast<uint32_t>(layout.userData.size());
    // By default the order is tree, entry table, keys, data. areasReversed turns it into data,
    // keys, entry table, tree.
    std::vector<const std::vector<uint8_t>*> order = {&tree, &entryTable, &keyArea, &dataArea};
    if (layout.areasReversed) std::reverse(order.begin(), order.end());
    std::vector<uint8_t> image;
    std::map<const std::vector<uint8_t>*, uint32_t> starts;
    for (const std::vector<uint8_t>* area : order) {
        starts[area] = base + static_cast<uint32_t>(image.size());
        Append(image, *area);
    }
    image.resize(image.size() + layout.imageSlack, 0xA5);

    Image out;
    Append(out.body, layout.userData);
    // There is always at least one block, even for an empty image. For example, 20 bytes in 7-byte
    // blocks gives (20+6)/7 = 3 blocks of 7, 7 and 6 bytes, and the min on the start offset turns
    // an empty image into one block of 0 bytes.
    const size_t blockCount = std::max<size_t>(1, (image.size() + layout.blockSize - 1) / layout.blockSize);
    std::vector<std::vector<uint8_t>> blocks;
    for (size_t b = 0; b < blockCount; ++b) {
        const size_t from = b * layout.blockSize;
        const size_t size = std::min<size_t>(layout.blockSize, image.size() - std::min(from, image.size()));
        blocks.push_back(StoredBlock(image.data() + from, static_cast<uint32_t>(size), layout));
        // The block table holds one u32 stored size per block. It follows the user data and comes
        // before all the blocks.
        AppendU32(out.body, static_cast<uint32_t>(blocks.back().size()));
    }
    for (const std::vector<uint8_t>& block : blocks) Append(out.body, block);

    // Offsets this function does not set, such as 0x0C, 0x14 and 0x44, stay zero. 0x04 and 0x08
    // are filled later by MainPart and Sign. 0x1C holds the unpacked file size, base plus the
    // image size.
    std::vector<uint8_t>& h = out.header;
    h[0] = 'W', h[1] = 'H', h[2] = 'X', h[3] = 'I';
    PutU32(h, 0x10, layout.dictionaryId);
    PutU32(h, 0x18, layout.codec);
    PutU32(h, 0x1C, base + static_cast<uint32_t>(image.size()));
    PutU32(h, 0x20, layout.blockSize);
    PutU16(h, 0x24, version);
    PutU16(h, 0x26, subVersion);
    PutU32(h, 0x28, layout.collationMode);
    PutU32(h, 0x2C, layout.extra);
    PutU32(h, 0x30, layout.localeId);
    PutU32(h, 0x34, static_cast<uint32_t>(entries.size()));
    PutU32(h, 0x38, layout.minScanRecords);
    PutU32(h, 0x3C, longestKey);
    PutU32(h, 0x40, largestEntry);
    PutU32(h, 0x48, kHeaderBytes);
    PutU32(h, 0x4C, kHeaderBytes);
    PutU32(h, 0x50, static_cast<uint32_t>(layout.userData.size()));
    // The area table always lists tree, entry table, keys and data in that order, each as a start
    // and a size, whatever their order in the image. It ends exactly at byte 116.
    const std::pair<const std::vector<uint8_t>*, uint32_t> areas[] = {
        {&tree, 0x54}, {&entryTable, 0x5C}, {&keyArea, 0x64}, {&dataArea, 0x6C}};
    for (const auto& [area, field] : areas) {
        PutU32(h, field, starts[area]);
        PutU32(h, field + 4, static_cast<uint32_t>(area->size()));
    }
    return out;
}

// The header and body as one file, the main part's size filled in.
std::vector<uint8_t> MainPart(Image image, uint32_t mainSize) {
    PutU32(image.header, 0x04, mainSize);
    std::vector<uint8_t> file = std::move(image.header);
    Append(file, image.body);
    return file;
}

// The header checksum covers the file from offset 16 up to the block table.
void Sign(std::vector<uint8_t>& file, size_t checksummedEnd) {
    // The covered range starts at 16, so neither the size at 0x04 nor the checksum at 0x08 is part
    // of it. With no user data it covers bytes 16 to 115. The 16-bit CRC is stored as a u32 with
    // its high half zero.
    PutU32(file, 0x08, Crc16Arc(file.data() + 16, checksummedEnd - 16));
}

}  // namespace

// Reaching unit 0 on both keys means they are equal after folding, and that returns false, as a
// strict ordering needs. "b" comes before "band" because 0 is less than 'a', while "Apple" and
// "apple" compare equal.
bool KeyBefore(const std::u16string& first, const std::u16string& second) {
    for (size_t i = 0;; ++i) {
        const char16_t a = FoldedAt(first, i);
        const char16_t b = FoldedAt(second, i);
        if (a != b) return a < b;
        if (a == 0) return false;
    }
}

std::vector<uint8_t> WriteDictionary(const std::vector<DictionaryEntry>& entries, const DictionaryLayout& layout) {
    // Only rejects a key that falls strictly before the previous one, so keys that are equal after
    // folding may follow each other.
    for (size_t i = 1; i < entries.size(); ++i) {
        if (KeyBefore(entries[i].key, entries[i - 1].key)) throw std::invalid_argument("entries out of key order");
    }
    Image image = Compose(entries, layout, 1, 2);
    const uint32_t size = static_cast<uint32_t>(image.header.size() + image.body.size());
    std::vector<uint8_t> file = MainPart(std::move(image), size);
    if (layout.checksum) Sign(file, kHeaderBytes + layout.userData.size());
    return file;
}

std::vector<uint8_t> WriteIpDictionary(const std::vector<IpRangeEntry>& ranges, const DictionaryLayout& layout) {
    std::vector<DictionaryEntry> entries;
    for (size_t i = 0; i < ranges.size(); ++i) {
        // Starts must rise strictly, so duplicates are rejected.
        if (i > 0 && ranges[i].start <= ranges[i - 1].start) throw std::invalid_argument("range starts not ascending");
        entries.push_back({DecimalKey(ranges[i].start), ranges[i].tag, ranges[i].content});
    }
    // Decimal keys sort as text, not as numbers: 10 ("10") sorts before 9 ("9"). Entry indexes
    // follow this text order, while the range block below keeps the input order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DictionaryEntry& a, const DictionaryEntry& b) { return KeyBefore(a.key, b.key); });
    Image image = Compose(entries, layout, 0x0101, 0);
    const uint32_t mainSize = static_cast<uint32_t>(image.header.size() + image.body.size());
    std::vector<uint8_t> file = MainPart(std::move(image), mainSize);

    std::vector<uint8_t> rangeBlock;
    // The length counts the whole block: its own field, four marker bytes, a zero, the count, 4
    // bytes per start and the CRC, so 10 ranges give 60. The CRC-32 covers every byte of the block
    // before it.
    AppendU32(rangeBlock, static_cast<uint32_t>(4 * ranges.size() + 20));
    Append(rangeBlock, {1, 0, 0, 3});
    AppendU32(rangeBlock, 0);
    AppendU32(rangeBlock, static_cast<uint32_t>(ranges.size()));
    for (const IpRangeEntry& range : ranges) AppendU32(rangeBlock, range.start);
    AppendU32(rangeBlock, static_cast<uint32_t>(crc32(0, rangeBlock.data(), static_cast<uInt>(rangeBlock.size()))));
    Append(file, rangeBlock);
    // Signing comes after the range block has been appended, but the covered range is still only
    // the header and user data.
    if (layout.checksum) Sign(file, kHeaderBytes + layout.userData.size());
    return file;
}

// Plain decimal with no leading zeros, each ASCII digit widened to one unit.
std::u16string DecimalKey(uint32_t address) {
    const std::string digits = std::to_string(address);
    return {digits.begin(), digits.end()};
}

// Low byte first. A surrogate pair is written as its two units, with nothing combined.
std::vector<uint8_t> Utf16Bytes(const std::u16string& text, bool terminated) {
    std::vector<uint8_t> bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    if (terminated) bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

}  // namespace lexstore::writers
