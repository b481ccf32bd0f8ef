/*
 * Validates a compiled dictionary file held in memory and reports either a one-line summary or the
 * first problem found, given as a place and a description. DictionaryChecker runs its checks in a
 * fixed order through short-circuited calls in Run: header, block-size table, the range block of
 * IP-address dictionaries, block decoding, area bounds, key records, entry table, index tree and
 * range entries. Each step relies on what earlier ones established. For example, AreaBytes reads
 * m_image, which DecodeBlocks fills and CheckAreas bounds, and the entry and tree checks index
 * m_keys, which CheckKeyRecords builds. The first failing check records its message through Fail
 * and ends the run.
 */
#include "general/dictionary_check.h"

#include "collation/string_compare.h"
#include "format/byte_order.h"
#include "format/compressor.h"
#include "format/crc.h"
#include "format/dictionary_format.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace lexstore {
namespace {

// Formats a 32-bit address as four decimal bytes, most significant first; 0xC0A80001 gives
// 192.168.0.1.
std::string Dotted(uint32_t address) {
    return Number(address >> 24) + "." + Number((address >> 16) & 0xFF) + "." + Number((address >> 8) & 0xFF) +
           "." + Number(address & 0xFF);
}

// One parsed key record. Entry table rows and tree leaves must point at its offset, which is where
// the record begins in the key area.
struct KeyRecord {
    uint32_t offset;  // in the key area
    std::u16string key;
};

class DictionaryChecker {
public:
    // The checker reads the file bytes but does not own them, so the pointer must stay valid while
    // Run executes.
    DictionaryChecker(const uint8_t* file, uint64_t size) : m_file(file), m_size(size) {
        // Both key order and the order of tree children are judged with this case-ignoring
        // comparison.
        m_folding.SetFlags(kFlagsStringSortIgnoreCase);
    }

    FileCheck Run() {
        FileCheck check;
        // The && chain short-circuits, so a check runs only when every check before it passed.
        // Later checks index m_image and m_keys without rechecking the bounds that earlier ones
        // proved.
        if (CheckHeader() && CheckBlockTable() && CheckRangeBlock() && DecodeBlocks() && CheckAreas() &&
            CheckKeyRecords() && CheckEntryTable() && CheckTree() && CheckRangeEntries()) {
            // The block count is one less than the size of m_blockStarts, whose last element is
            // the end of the last stored block.
            check.summary = std::string(m_header.IsIpDictionary() ? "IP-address dictionary" : "compiled dictionary") +
                            ", " + Number(m_header.entryCount) + " entries, " + Number(m_blockStarts.size() - 1) +
                            (m_header.codec == kCodecZlib ? " zlib blocks" : " stored blocks") + ", " +
                            Number(m_treeNodes) + " tree nodes";
        } else {
            check.problem = m_problem;
        }
        return check;
    }

private:
    // Only the latest message is kept. Every check returns at its first Fail, so that message is
    // the first problem found. Returning false lets callers write return Fail(...).
    bool Fail(const std::string& place, const std::string& problem) {
        m_problem = place + ": " + problem;
        return false;
    }

    bool CheckHeader() {
        // The file must have strictly more bytes than the header, so at least one byte follows it.
        if (m_size <= kHeaderSize) {
            return Fail("file", Number(m_size) + " bytes, too short for the " + Number(kHeaderSize) + "-byte header");
        }
        m_header = ParseHeader(m_file);
        if (std::memcmp(m_header.magic, kDictionaryMagic, sizeof kDictionaryMagic) != 0) {
            return Fail("header", "no WHXI magic");
        }
        // A plain dictionary ends exactly at mainSize. An IP-address dictionary carries a range
        // block after mainSize, so its mainSize must fall short of the file size.
        if (m_header.version == kVersionPlain) {
            if (m_header.subVersion != kSubVersionPlain) {
                return Fail("header", "version 1 with sub-version " + Number(m_header.subVersion) + " (must be 2)");
            }
            if (m_header.mainSize != m_size) {
                return Fail("header mainSize", Number(m_header.mainSize) + ", but the file has " + Number(m_size) +
                                                   " bytes");
            }
        } else if (m_header.version == kVersionIp) {
            if (m_header.subVersion != kSubVersionIp) {
                return Fail("header", "version 257 with sub-version " + Number(m_header.subVersion) + " (must be 0)");
            }
            if (m_header.mainSize >= m_size) {
                return Fail("header mainSize", Number(m_header.mainSize) + " leaves no room for the range block in " +
                                                   Number(m_size) + " bytes");
            }
        } else {
            return Fail("header", "version " + Number(m_header.version) + " is neither 1 nor 257");
        }
        const uint64_t base = m_header.ImageBase();
        // The four 32-bit area sizes are summed in 64 bits so that the sum cannot wrap.
        const uint64_t areas = uint64_t {m_header.treeSize} + m_header.entryTableSize + m_header.keyAreaSize +
                               m_header.dataAreaSize;
        if (base >= m_header.mainSize) {
            return Fail("header", "header and user data end at " + Number(base) + ", not before mainSize " +
                                      Number(m_header.mainSize));
        }
        // The product is taken in 64 bits so that a large entryCount cannot wrap it.
        if (m_header.entryTableSize < uint64_t {kEntryRecordSize} * m_header.entryCount) {
            return Fail("header entryTableSize", Number(m_header.entryTableSize) + " bytes cannot hold " +
                                                     Number(m_header.entryCount) + " entries");
        }
        if (m_header.logicalEnd < base + areas) {
            return Fail("header logicalEnd", Number(m_header.logicalEnd) + " is before the end of the four areas (" +
                                                 Number(base + areas) + ")");
        }
        // Key units are two-byte UTF-16 values, so a key can have at most half the key area's byte
        // count in units.
        if (m_header.maxKeyLength > m_header.keyAreaSize / 2) {
            return Fail("header maxKeyLength", Number(m_header.maxKeyLength) + " units do not fit the key area");
        }
        // A zero checksum means the header is not checked. Otherwise the CRC-16 covers the bytes
        // from kChecksumStart up to, but not including, the image base.
        if (m_header.checksum != 0) {
            if (base <= kChecksumStart) return Fail("header checksum", "set, but there are no bytes to check");
            const uint16_t crc = Crc16Arc(m_file + kChecksumStart, static_cast<size_t>(base - kChecksumStart));
            if (crc != m_header.checksum) {
                return Fail("header checksum", "stored " + Hex(m_header.checksum) + ", bytes " +
                                                   Number(kChecksumStart) + " to " + Number(base - 1) + " give " +
                                                   Hex(crc));
            }
        }
        // For an unknown codec number m_codec ends up null and the check fails here. Later steps
        // call m_codec without testing it.
        m_codec = MakeCompressor(m_header.codec);
        if (!m_codec) return Fail("header codec", Number(m_header.codec) + " is neither 0 (stored) nor 1 (zlib)");
        // A zero block size would divide by zero in CheckBlockTable.
        if (m_header.blockSize == 0) return Fail("header blockSize", "0");
        return true;
    }

    // Gives the logical length of a block: blockSize for every block except the last, which holds
    // what remains up to logicalEnd. With 10000 bytes past the base and blockSize 4096, blocks 0
    // and 1 have 4096 bytes and block 2 has 1808.
    uint32_t BlockLength(uint64_t block) const {
        const uint64_t start = m_header.ImageBase() + block * m_header.blockSize;
        return static_cast<uint32_t>(std::min<uint64_t>(m_header.blockSize, m_header.logicalEnd - start));
    }

    bool CheckBlockTable() {
        const uint64_t base = m_header.ImageBase();
        // Ceiling division. With the numbers above the count is 3, so the table takes 12 bytes and
        // the first stored block starts at base + 12.
        const uint64_t count = (m_header.logicalEnd - base + m_header.blockSize - 1) / m_header.blockSize;
        if (count == 0) return Fail("header logicalEnd", "the logical image is empty");
        const uint64_t tableEnd = base + 4 * count;
        if (tableEnd > m_header.mainSize) {
            return Fail("block-size table", Number(count) + " entries at file offset " + Number(base) +
                                                " run past mainSize " + Number(m_header.mainSize));
        }
        uint64_t offset = tableEnd;
        // m_blockStarts receives count + 1 file offsets, and block i lies between elements i and i
        // + 1. The running sum of stored sizes is checked against mainSize at every step.
        m_blockStarts.assign(1, offset);
        for (uint64_t i = 0; i < count; ++i) {
            const uint32_t stored = ReadU32LE(m_file + base + 4 * i);
            if (offset + stored > m_header.mainSize) {
                return Fail("block " + Number(i), Number(stored) + " bytes at file offset " + Number(offset) +
                                                      " end past mainSize " + Number(m_header.mainSize));
            }
            // Rejects a block whose stored size cannot expand to its logical length under this
            // codec, before any decoding is attempted.
            if (MostDecompressedSize(m_header.codec, stored) < BlockLength(i)) {
                return Fail("block " + Number(i), Number(stored) + " stored bytes cannot decode to its " +
                                                      Number(BlockLength(i)) + " bytes");
            }
            offset += stored;
            m_blockStarts.push_back(offset);
        }
        return true;
    }

    bool CheckRangeBlock() {
        // The range block runs from mainSize to the end of the file and describes itself: a size
        // field at offset 0, a fixed marker at bytes 4 to 7, a count, and a trailing CRC-32 over
        // every byte before the CRC.
        if (!m_header.IsIpDictionary()) return true;
        const uint8_t* block = m_file + m_header.mainSize;
        const uint64_t size = m_size - m_header.mainSize;
        if (size < kRangeBlockFixedSize) return Fail("range block", Number(size) + " bytes, too short");
        const uint32_t count = ReadU32LE(block + kRangeCountOffset);
        if (ReadU32LE(block) != size) {
            return Fail("range block", "its size field says " + Number(ReadU32LE(block)) + ", but it has " +
                                           Number(size) + " bytes");
        }
        // The count determines the whole size through RangeBlockSize, so a count the file cannot
        // hold is caught here, before CheckRangeEntries reads any start.
        if (RangeBlockSize(count) != size) {
            return Fail("range block", Number(count) + " ranges need " + Number(RangeBlockSize(count)) +
                                           " bytes, not " + Number(size));
        }
        if (std::memcmp(block + 4, kRangeBlockMarker, sizeof kRangeBlockMarker) != 0) {
            return Fail("range block", "bytes 4 to 7 are not 1 0 0 3");
        }
        const uint32_t crc = Crc32(block, static_cast<size_t>(size - 4));
        if (crc != ReadU32LE(block + size - 4)) {
            return Fail("range block", "stored CRC-32 " + Hex(ReadU32LE(block + size - 4)) + ", its bytes give " +
                                           Hex(crc));
        }
        // There is one range per entry, and CheckRangeEntries relies on this when it reads
        // entryCount starts.
        if (count != m_header.entryCount) {
            return Fail("range block", Number(count) + " ranges for " + Number(m_header.entryCount) + " entries");
        }
        return true;
    }

    // Decodes every block into one image of the logical address space.
    bool DecodeBlocks() {
        // The image is reserved whole: growing it block by block would copy
        // it over and over on large dictionaries.
        try {
            m_image.reserve(static_cast<size_t>(m_header.logicalEnd - m_header.ImageBase()));
        } catch (const std::exception&) {
            // A huge logicalEnd from a damaged header becomes a reported failure instead of an
            // exception thrown out of Run.
            return Fail("logical image", "no memory for its " +
                                             Number(m_header.logicalEnd - m_header.ImageBase()) + " bytes");
        }
        std::vector<uint8_t> decoded;
        // Blocks are decoded in order and appended, so the image grows in logical address order
        // and block i begins at i * blockSize past the base.
        for (size_t i = 0; i + 1 < m_blockStarts.size(); ++i) {
            const uint32_t length = BlockLength(i);
            const auto stored = static_cast<uint32_t>(m_blockStarts[i + 1] - m_blockStarts[i]);
            const std::string place = "block " + Number(i) + " at file offset " + Number(m_blockStarts[i]);
            // Room for more than the block, so that a block that decodes too
            // long is told apart from one that does not decode.
            const uint64_t capacity = uint64_t {length} + 1024;
            try {
                // The capacity is clamped to 32 bits because Decompress takes a 32-bit size.
                decoded.resize(static_cast<size_t>(std::min<uint64_t>(capacity, UINT32_MAX)));
            } catch (const std::bad_alloc&) {
                return Fail(place, "no memory to decode it");
            }
            auto produced = static_cast<uint32_t>(decoded.size());
            // Decompress reports its output size through produced. Zero is taken as failure, even
            // for a block that might legitimately decode to nothing.
            m_codec->Decompress(m_file + m_blockStarts[i], stored, decoded.data(), &produced);
            if (produced == 0) {
                return Fail(place, m_header.codec == kCodecZlib ? Number(stored) + " bytes are not a zlib stream"
                                                                : Number(stored) + " stored bytes do not decode");
            }
            // Output that is too short and output that is too long are both errors. The extra 1024
            // bytes of room let an overlong block report a size above length instead of simply
            // failing.
            if (produced != length) {
                return Fail(place, "decodes to " + Number(produced) + " bytes, not " + Number(length));
            }
            // Only the block's logical length is appended, so the image ends exactly at
            // logicalEnd.
            m_image.insert(m_image.end(), decoded.begin(), decoded.begin() + length);
        }
        return true;
    }

    bool CheckAreas() {
        const struct {
            const char* name;
            uint32_t start, size;
        } areas[] = {
            {"index tree", m_header.treeStart, m_header.treeSize},
            {"entry table", m_header.entryTableStart, m_header.entryTableSize},
            {"key area", m_header.keyAreaStart, m_header.keyAreaSize},
            {"data area", m_header.dataAreaStart, m_header.dataAreaSize},
        };
        const uint64_t base = m_header.ImageBase();
        for (const auto& area : areas) {
            // Each area must lie between the base and logicalEnd. The end is computed in 64 bits
            // so that start + size cannot wrap past the check.
            if (area.start < base || uint64_t {area.start} + area.size > m_header.logicalEnd) {
                return Fail(std::string("header: ") + area.name,
                            "addresses " + Number(area.start) + " to " + Number(uint64_t {area.start} + area.size) +
                                " lie outside the logical image (" + Number(base) + " to " +
                                Number(m_header.logicalEnd) + ")");
            }
        }
        return true;
    }

    // Maps a logical address to its byte in m_image. It is valid only for addresses inside the
    // areas that CheckAreas has bounded.
    const uint8_t* AreaBytes(uint32_t start) const { return m_image.data() + (start - m_header.ImageBase()); }

    // The key records, back to back: each holds the number of its own
    // entry, and they ascend in the order the engine's scan expects.
    bool CheckKeyRecords() {
        const uint8_t* area = AreaBytes(m_header.keyAreaStart);
        const uint32_t areaSize = m_header.keyAreaSize;
        uint32_t position = 0;
        // Each record is a zero-terminated run of UTF-16 units followed by a 32-bit entry number.
        // The loop either stops exactly at the end of the area or fails.
        while (position < areaSize) {
            const auto record = static_cast<uint32_t>(m_keys.size());
            const std::string place = "key record " + Number(record) + " at key-area offset " + Number(position);
            // This test comes before parsing, so a key area with surplus records fails as soon as
            // one record too many begins.
            if (record >= m_header.entryCount) {
                return Fail(place, "more key records than the " + Number(m_header.entryCount) + " entries");
            }
            std::u16string key;
            uint32_t end = position;
            // Reads units until a zero unit is found. If no zero unit lies inside the area, end
            // stops where fewer than two bytes remain.
            while (end + 2 <= areaSize && ReadU16LE(area + end) != 0) {
                key.push_back(static_cast<char16_t>(ReadU16LE(area + end)));
                end += 2;
            }
            if (end + 2 > areaSize) return Fail(place, "the key has no terminator before the end of the key area");
            if (key.size() > m_header.maxKeyLength) {
                return Fail(place, QuotedKey(key) + " has " + Number(key.size()) + " units, more than maxKeyLength " +
                                       Number(m_header.maxKeyLength));
            }
            if (uint64_t {end} + 2 + kKeyRecordIndexSize > areaSize) {
                return Fail(place, "the entry number runs past the end of the key area");
            }
            const uint32_t entry = ReadU32LE(area + end + 2);
            // Entry numbers count up from 0, so record n must name entry n.
            if (entry != record) return Fail(place, "names entry " + Number(entry) + ", not " + Number(record));
            // A key identical to the one before it could never be found.
            if (!m_keys.empty() && m_keys.back().key == key) {
                return Fail(place, QuotedKey(key) + " is the key before it again");
            }
            // A result above zero means the keys descend. Keys that are equal ignoring case but
            // differ in case pass, because only exact repeats were rejected just above.
            if (!m_keys.empty() && m_folding.Compare(m_keys.back().key.c_str(), key.c_str()) > 0) {
                return Fail(place, QuotedKey(key) + " sorts before the key before it, " + QuotedKey(m_keys.back().key) +
                                       " (keys ascend ignoring case)");
            }
            m_keys.push_back({position, std::move(key)});
            // The next record starts after the two-byte terminator and the entry number.
            position = end + 2 + kKeyRecordIndexSize;
        }
        // This catches a key area holding fewer records than there are entries.
        if (m_keys.size() != m_header.entryCount) {
            return Fail("key area", Number(m_keys.size()) + " key records for " + Number(m_header.entryCount) +
                                        " entries");
        }
        return true;
    }

    bool CheckEntryTable() {
        const uint8_t* table = AreaBytes(m_header.entryTableStart);
        for (uint32_t i = 0; i < m_header.entryCount; ++i) {
            const EntryRecord record = ParseEntryRecord(table + uint64_t {kEntryRecordSize} * i);
            const std::string place = "entry " + Number(i);
            // Entry i must point at the offset of key record i, so entries and key records pair
            // one to one.
            if (record.keyOffset != m_keys[i].offset) {
                return Fail(place, "key offset " + Number(record.keyOffset) + " is not that of key record " +
                                       Number(i) + " (" + Number(m_keys[i].offset) + ")");
            }
            // head is where the record's content begins. The kDataHeadSize bytes at dataOffset
            // hold its length.
            const uint64_t head = uint64_t {record.dataOffset} + kDataHeadSize;
            // An empty record may end the data area.
            if (head > m_header.dataAreaSize) {
                return Fail(place, "data offset " + Number(record.dataOffset) + " leaves no room for a record in the " +
                                       Number(m_header.dataAreaSize) + "-byte data area");
            }
            // Once head fits, the length read here lies wholly within the data area.
            const uint32_t length = ReadU32LE(AreaBytes(m_header.dataAreaStart) + record.dataOffset);
            // The sum is in 64 bits, so a huge length cannot wrap head + length.
            if (head + length > m_header.dataAreaSize) {
                return Fail(place, "content of " + Number(length) + " bytes at data offset " +
                                       Number(record.dataOffset) + " runs past the end of the data area (" +
                                       Number(m_header.dataAreaSize) + " bytes)");
            }
        }
        return true;
    }

    // Callers bound the offset first: CheckTree requires room for the root, and CheckChildren
    // checks each child run before it is read.
    TreeNode NodeAt(uint32_t offset) const { return ParseTreeNode(AreaBytes(m_header.treeStart) + offset); }

    int32_t CompareUnits(char16_t a, char16_t b) const {
        // A zero unit marks the end of a key. It is passed with length 0, so it is compared as an
        // empty string and not as a character.
        return m_folding.Compare(&a, a != 0 ? 1 : 0, &b, b != 0 ? 1 : 0);
    }

    // An inner node's children lie inside the tree, ascending and distinct
    // ignoring case (a lookup takes the first equal child).
    bool CheckChildren(const TreeNode& node, const std::string& place) {
        if (node.count == 0) return Fail(place, "an inner node without children");
        // The children are node.count consecutive nodes that start at tree offset Target().
        const uint64_t end = uint64_t {node.Target()} + uint64_t {kTreeNodeSize} * node.count;
        if (end > m_header.treeSize) {
            return Fail(place, "its children at tree offsets " + Number(node.Target()) + " to " + Number(end) +
                                   " run past the tree (" + Number(m_header.treeSize) + " bytes)");
        }
        for (uint32_t c = 1; c < node.count; ++c) {
            const char16_t before = NodeAt(node.Target() + kTreeNodeSize * (c - 1)).character;
            const char16_t after = NodeAt(node.Target() + kTreeNodeSize * c).character;
            // A result of 0 or more also rejects two children that are equal ignoring case, which
            // a lookup could not tell apart.
            if (CompareUnits(before, after) >= 0) {
                return Fail(place, "children " + Number(c - 1) + " and " + Number(c) + " (" +
                                       QuotedKey(std::u16string(before != 0 ? 1 : 0, before)) + ", " +
                                       QuotedKey(std::u16string(after != 0 ? 1 : 0, after)) +
                                       ") do not ascend ignoring case");
            }
        }
        return true;
    }

    // Walks the tree depth first, children in order: its leaves must name
    // the key records in order, one bucket after the other, each bucket
    // holding keys that begin with the leaf's prefix.
    bool CheckTree() {
        if (m_header.treeSize < kTreeNodeSize) return Fail("index tree", "smaller than its root node");
        const TreeNode root = NodeAt(0);
        // The root is read only for its children, so a leaf root is rejected.
        if (root.IsLeaf()) return Fail("index tree root", "a leaf; lookups read its children");
        if (!CheckChildren(root, "index tree root")) return false;
        struct Frame {
            TreeNode node;
            uint32_t next;
        };
        // The walk uses an explicit stack of frames, each holding the index of its next child to
        // visit. Its depth is bounded by maxKeyLength through the test below.
        std::vector<Frame> stack = {{root, 0}};
        // prefix holds the characters of the inner nodes on the stack. It gains one unit when a
        // frame is pushed and loses one when a frame is popped.
        std::u16string prefix;
        size_t nextRecord = 0;
        // This bounds the number of visits. A tree whose links revisit nodes, even through a
        // cycle, exceeds the bound and fails, so the walk always ends.
        const uint64_t nodes = m_header.treeSize / kTreeNodeSize;
        m_treeNodes = 1;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            // When all children have been visited, the frame is left and its character is dropped.
            // The root adds no character, so prefix is already empty when the root's frame is
            // popped.
            if (frame.next == frame.node.count) {
                stack.pop_back();
                if (!prefix.empty()) prefix.pop_back();
                continue;
            }
            const uint32_t at = frame.node.Target() + kTreeNodeSize * frame.next++;
            const TreeNode node = NodeAt(at);
            // A zero character adds nothing, so an end-of-key leaf has the same prefix as its
            // parent.
            const std::u16string path = prefix + std::u16string(node.character != 0 ? 1 : 0, node.character);
            const std::string place = "tree node at offset " + Number(at) + " (prefix " + QuotedKey(path) +
                                      (node.character == 0 ? ", end of key)" : ")");
            if (++m_treeNodes > nodes) return Fail(place, "the tree's links reach more nodes than it holds");
            if (node.IsLeaf()) {
                // Leaves are met in key order, so nextRecord is the record at which this leaf's
                // bucket must begin. Together the buckets must cover the records with no gap and
                // no overlap.
                if (!CheckBucket(node, path, node.character == 0, nextRecord, place)) return false;
                nextRecord += node.count;
                continue;
            }
            // A zero character marks the end of a key and can only be a leaf.
            if (node.character == 0) return Fail(place, "the end of a key leads to an inner node");
            // An inner node deeper than maxKeyLength could lead only to keys longer than any key
            // allowed.
            if (path.size() > m_header.maxKeyLength) return Fail(place, "deeper than the longest key");
            if (!CheckChildren(node, place)) return false;
            stack.push_back({node, 0});
            prefix = path;
        }
        // Every key record must belong to some bucket, or lookups can never reach it.
        if (nextRecord != m_keys.size()) {
            return Fail("index tree", "its leaves name key records 0 to " + Number(nextRecord) + " of " +
                                          Number(m_keys.size()) + "; the rest cannot be found");
        }
        return true;
    }

    bool CheckBucket(const TreeNode& leaf, const std::u16string& path, bool wholeKey, size_t first,
                     const std::string& place) {
        // Past the last record, the only start that matches is the end of the key area. A leaf
        // there then fails the next test unless its count is zero.
        const uint32_t expected = first < m_keys.size() ? m_keys[first].offset : m_header.keyAreaSize;
        if (leaf.Target() != expected) {
            return Fail(place, "its bucket starts at key-area offset " + Number(leaf.Target()) +
                                   "; the next key record in order is at " + Number(expected));
        }
        if (first + leaf.count > m_keys.size()) {
            return Fail(place, "its bucket of " + Number(leaf.count) + " records runs past the last key record");
        }
        for (size_t r = first; r < first + leaf.count; ++r) {
            const std::u16string& key = m_keys[r].key;
            // An end-of-key leaf accepts only keys of exactly the prefix's length; other leaves
            // accept keys at least that long. Each unit must then match ignoring case. For the
            // prefix "ab", a prefix leaf accepts "ABc", while an end-of-key leaf accepts only keys
            // such as "aB".
            bool begins = key.size() >= path.size() && (!wholeKey || key.size() == path.size());
            for (size_t j = 0; begins && j < path.size(); ++j) begins = CompareUnits(key[j], path[j]) == 0;
            if (!begins) {
                return Fail(place, "key record " + Number(r) + ", " + QuotedKey(key) + ", does not " +
                                       (wholeKey ? "equal the prefix ignoring case" : "begin with the prefix"));
            }
        }
        return true;
    }

    // Each range's entry is the one whose key is the range's start in decimal.
    bool CheckRangeEntries() {
        if (!m_header.IsIpDictionary()) return true;
        // A set of every key gives each range's lookup a direct hit, with no search through the
        // sorted records.
        std::unordered_set<std::u16string> keys;
        for (const KeyRecord& record : m_keys) keys.insert(record.key);
        // The starts follow the fixed part of the range block, and CheckRangeBlock proved there
        // are entryCount of them.
        const uint8_t* starts = m_file + m_header.mainSize + kRangeStartsOffset;
        for (uint32_t k = 0; k < m_header.entryCount; ++k) {
            const uint32_t start = ReadU32LE(starts + 4 * k);
            const std::string place = "range " + Number(k) + " (" + Dotted(start) + ")";
            // Starts must strictly ascend, so a repeated start is rejected as well.
            if (k > 0 && start <= ReadU32LE(starts + 4 * (k - 1))) {
                return Fail(place, "does not start after range " + Number(k - 1) + " (" +
                                       Dotted(ReadU32LE(starts + 4 * (k - 1))) + ")");
            }
            const std::string decimal = Number(start);
            if (keys.count(std::u16string(decimal.begin(), decimal.end())) == 0) {
                return Fail(place, "no entry has the key \"" + decimal + "\"");
            }
        }
        return true;
    }

    const uint8_t* m_file;
    uint64_t m_size;
    // This stays zeroed until CheckHeader parses the header, and every later check reads it.
    DictionaryHeader m_header {};
    std::unique_ptr<CCompressor> m_codec;
    CStringCompareCRT m_folding;
    // Filled by CheckBlockTable and read by DecodeBlocks to find each stored block.
    std::vector<uint64_t> m_blockStarts;  // file offsets; one more than blocks
    // Filled by DecodeBlocks. Index 0 is the byte at logical address ImageBase().
    std::vector<uint8_t> m_image;         // the logical image from its base on
    std::vector<KeyRecord> m_keys;
    // Counts the tree nodes visited, root included. It bounds the walk and is reported in the
    // summary.
    uint64_t m_treeNodes = 0;
    // Holds the message of the failing check, which Run copies into the result.
    std::string m_problem;
};

}  // namespace

// Each call builds a fresh checker, so no state carries over between files.
FileCheck CheckDictionary(const uint8_t* file, uint64_t size) { return DictionaryChecker(file, size).Run(); }

}  // namespace lexstore
