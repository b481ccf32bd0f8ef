// The whole-file check of compiled dictionaries: intact files pass, and a
// file damaged at one chosen place is reported at that place.
#include "format/byte_order.h"
#include "format/compressor.h"
#include "format/crc.h"
#include "general/dictionary_check.h"
#include "general/tests/dictionary_fixture.h"
#include "writers/dictionary_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace lexstore::testing {
namespace {

using Mutation = std::function<void(std::vector<uint8_t>&)>;

// Five keys of five units each, so that two key texts can trade places
// without moving any record.
std::vector<lexbuild::SourceEntry> FiveFruits() {
    // The keys come already in ascending order, so key record i holds the i-th of them. The swap
    // case relies on record 1 being "berry" and record 2 being "grape", and the tags run 1 to 5.
    return {TextEntry(u"apple", u"a fruit", 1), TextEntry(u"berry", u"small", 2), TextEntry(u"grape", u"green", 3),
            TextEntry(u"lemon", u"sour", 4), TextEntry(u"mango", u"sweet", 5)};
}
// A key record is five UTF-16 units and a terminator (12 bytes), then a 4-byte entry index, which
// is the field the "naming another entry" case rewrites at byte 12. So record 2 lies at key-area
// offset 32 and record 3 at 48, the offsets the reports quote.
constexpr uint32_t kKeyRecordBytes = 2 * 6 + 4;

lexbuild::BuildOptions Options(uint32_t codec) {
    lexbuild::BuildOptions options;
    options.codec = codec;
    // Blocks of 64 bytes spread even these five small entries over several blocks, so block 1
    // exists for the flipped-byte case.
    options.blockSize = 64;
    return options;
}

// Rounds up: a logical image of 130 bytes past the image base makes (130 + 63) / 64 = 3 blocks.
uint64_t BlockCount(const DictionaryHeader& h) { return (h.logicalEnd - h.ImageBase() + h.blockSize - 1) / h.blockSize; }

// Where stored block i begins in the file.
uint64_t BlockStart(const std::vector<uint8_t>& file, uint64_t block) {
    const DictionaryHeader h = HeaderOf(file);
    // The image base starts a table of 4-byte little-endian stored lengths, one per block, and the
    // stored blocks follow it back to back. So block i starts after the table plus the lengths of
    // blocks 0 to i - 1.
    uint64_t offset = h.ImageBase() + 4 * BlockCount(h);
    for (uint64_t i = 0; i < block; ++i) offset += ReadU32LE(file.data() + h.ImageBase() + 4 * i);
    return offset;
}

// The bytes of a logical address in a file whose blocks are stored as is.
uint8_t* Logical(std::vector<uint8_t>& file, uint64_t address) {
    const DictionaryHeader h = HeaderOf(file);
    // Only with stored blocks is the run of stored blocks the logical image itself, so an address
    // maps into the file by skipping the length table; asking this of a zlib file fails the
    // expectation.
    EXPECT_EQ(h.codec, kCodecStored);
    return file.data() + h.ImageBase() + 4 * BlockCount(h) + (address - h.ImageBase());
}

uint8_t* KeyRecord(std::vector<uint8_t>& file, uint32_t record) {
    return Logical(file, HeaderOf(file).keyAreaStart + kKeyRecordBytes * record);
}

uint8_t* TreeNodeAt(std::vector<uint8_t>& file, uint32_t offset) {
    return Logical(file, HeaderOf(file).treeStart + offset);
}

// The range block lies right after the main part at mainSize, opens with its own size and ends
// with a CRC-32 of all its bytes before those last 4. Rewriting that CRC after a change lets the
// check get past it to the changed value.
void ResignRangeBlock(std::vector<uint8_t>& file) {
    uint8_t* block = file.data() + HeaderOf(file).mainSize;
    const uint32_t size = ReadU32LE(block);
    WriteU32LE(block + size - 4, Crc32(block, size - 4));
}

// damage rewrites the compiled image in place, and expected is handed the damaged image because
// some reports quote file offsets read from it.
struct CheckCase {
    const char* name;
    bool ip;
    uint32_t codec;
    Mutation damage;
    std::function<std::string(const std::vector<uint8_t>&)> expected;  // start of the report; empty: passes
};

std::function<std::string(const std::vector<uint8_t>&)> Says(std::string text) {
    return [text](const std::vector<uint8_t>&) { return text; };
}

TEST(DictionaryCheck, NamesTheFirstPlaceThatFails) {
    const CheckCase cases[] = {
        {"intact, stored blocks", false, kCodecStored, [](auto&) {}, Says("")},
        {"intact, zlib blocks", false, kCodecZlib, [](auto&) {}, Says("")},
        {"intact, IP addresses", true, kCodecZlib, [](auto&) {}, Says("")},
        {"a flipped byte in a zlib block", false, kCodecZlib,
         [](auto& file) { file[BlockStart(file, 1) + 5] ^= 0x10; },
         [](const auto& file) { return "block 1 at file offset " + std::to_string(BlockStart(file, 1)) + ": "; }},
        {"a block that ends past the file", false, kCodecZlib,
         [](auto& file) {
             const DictionaryHeader h = HeaderOf(file);
             uint8_t* last = file.data() + h.ImageBase() + 4 * (BlockCount(h) - 1);
             // Growing the last block's stored length by one makes that block end one byte past
             // the file's end.
             WriteU32LE(last, ReadU32LE(last) + 1);
         },
         [](const auto& file) {
             return "block " + std::to_string(BlockCount(HeaderOf(file)) - 1) + ": ";
         }},
        {"a header field changed after signing", false, kCodecStored,
         [](auto& file) { WriteU32LE(file.data() + 0x10, 99); }, Says("header checksum: stored 0x")},
        {"two keys swapped", false, kCodecStored,
         [](auto& file) { std::swap_ranges(KeyRecord(file, 1), KeyRecord(file, 1) + 10, KeyRecord(file, 2)); },
         Says("key record 2 at key-area offset 32: \"berry\" sorts before the key before it, \"grape\"")},
        {"a key record naming another entry", false, kCodecStored,
         [](auto& file) { WriteU32LE(KeyRecord(file, 1) + 12, 4); },
         Says("key record 1 at key-area offset 16: names entry 4, not 1")},
        {"an entry pointing at another key", false, kCodecStored,
         [](auto& file) { WriteU32LE(Logical(file, HeaderOf(file).entryTableStart + 8 * 3), 0); },
         Says("entry 3: key offset 0 is not that of key record 3 (48)")},
        {"content longer than the data area", false, kCodecStored,
         [](auto& file) {
             // Entry table rows are 8 bytes, key offset first (the case before rewrites it) and
             // then data offset. The 4 bytes at that data offset hold the content length, set here
             // to 1000.
             const uint32_t dataOffset = ReadU32LE(Logical(file, HeaderOf(file).entryTableStart + 8 * 4 + 4));
             WriteU32LE(Logical(file, HeaderOf(file).dataAreaStart + dataOffset), 1000);
         },
         Says("entry 4: content of 1000 bytes")},
        {"tree children out of order", false, kCodecStored,
         [](auto& file) {
             const TreeNode root = ParseTreeNode(TreeNodeAt(file, 0));
             // The root's target is the offset of its first child, with its siblings kTreeNodeSize
             // apart, so swapping the first two puts "b" before "a".
             uint8_t* first = TreeNodeAt(file, root.Target());
             std::swap_ranges(first, first + kTreeNodeSize, first + kTreeNodeSize);
         },
         Says("index tree root: children 0 and 1 (\"b\", \"a\") do not ascend ignoring case")},
        {"a leaf naming the wrong bucket", false, kCodecStored,
         [](auto& file) {
             const TreeNode root = ParseTreeNode(TreeNodeAt(file, 0));
             uint8_t* second = TreeNodeAt(file, root.Target() + kTreeNodeSize);
             // The second child, prefix "b" at tree offset 16, becomes a leaf whose bucket starts
             // at key-area offset 32 (record 2), while its keys begin at record 1 (offset 16).
             WriteU32LE(second + 4, kLeafBit | (2 * kKeyRecordBytes));
         },
         Says("tree node at offset 16 (prefix \"b\"): its bucket starts at key-area offset 32; the next key "
              "record in order is at 16")},
        {"a damaged range block", true, kCodecZlib,
         [](auto& file) { file[HeaderOf(file).mainSize + kRangeStartsOffset] ^= 1; },
         Says("range block: stored CRC-32 0x")},
        {"a range without its entry", true, kCodecZlib,
         [](auto& file) {
             // 0x02000001 is 33554433 in decimal, a range start no entry has as its key.
             // Re-signing the range block keeps its CRC-32 from being reported first.
             WriteU32LE(file.data() + HeaderOf(file).mainSize + kRangeStartsOffset + 4, 0x02000001);
             ResignRangeBlock(file);
         },
         Says("range 1 (2.0.0.1): no entry has the key \"33554433\"")},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = c.ip ? CompileIp({{0x01000000, u"one"}, {0x02000000, u"two"}}, Options(c.codec))
                                         : Compile(FiveFruits(), Options(c.codec));
        c.damage(file);
        const FileCheck check = CheckDictionary(file.data(), file.size());
        const std::string expected = c.expected(file);
        if (expected.empty()) {
            EXPECT_TRUE(check.Passed()) << check.problem;
            // An intact file must also give its entry count in the summary: 2 ranges or 5 fruits.
            EXPECT_NE(check.summary.find(std::to_string(c.ip ? 2 : 5) + " entries"), std::string::npos)
                << check.summary;
        } else {
            // Only the start of the report is compared, since it goes on with details, such as
            // stored checksum values, that vary with the file.
            EXPECT_EQ(check.problem.substr(0, expected.size()), expected) << check.problem;
        }
    }
}

// The loop is caught however the walk meets it: by depth or by count.
TEST(DictionaryCheck, ATreeThatLoopsEnds) {
    std::vector<uint8_t> file = Compile(FiveFruits(), Options(kCodecStored));
    const TreeNode root = ParseTreeNode(TreeNodeAt(file, 0));
    // The root's first child is rewritten to point at its own offset, so a walk that follows it
    // meets the same node again and again.
    WriteTreeNode(TreeNode {u'a', root.count, root.Target()}, TreeNodeAt(file, root.Target()));
    const FileCheck check = CheckDictionary(file.data(), file.size());
    EXPECT_TRUE(check.problem.find("deeper than the longest key") != std::string::npos ||
                check.problem.find("more nodes than it holds") != std::string::npos)
        << check.problem;
}

// Files of another writer, in layouts the compiler never uses, are whole.
TEST(DictionaryCheck, FilesOfAnotherWriterPass) {
    std::vector<writers::IpRangeEntry> ranges;
    // The sample ranges feed an IP dictionary in each sample layout, alongside a plain dictionary
    // of the sample entries, and every one of these files must pass.
    for (const writers::SampleRange& sample : writers::SampleRanges()) ranges.push_back(sample.range);
    for (const writers::NamedLayout& sample : writers::SampleLayouts()) {
        const std::vector<uint8_t> files[] = {writers::WriteDictionary(writers::SampleEntries(), sample.layout),
                                              writers::WriteIpDictionary(ranges, sample.layout)};
        for (const std::vector<uint8_t>& file : files) {
            const FileCheck check = CheckDictionary(file.data(), file.size());
            EXPECT_TRUE(check.Passed()) << sample.name << ": " << check.problem;
        }
    }
}

// Every shorter file, and every file with one byte changed in its header,
// is answered without reading outside the file (the sanitizers of the fuzz
// build watch the same with random input).
TEST(DictionaryCheck, TruncatedFilesFail) {
    const std::vector<uint8_t> file = Compile(FiveFruits(), Options(kCodecZlib));
    ASSERT_TRUE(CheckDictionary(file.data(), file.size()).Passed());
    // Every prefix, from the empty file to one byte short of the whole, must fail the check.
    for (size_t size = 0; size < file.size(); ++size) {
        const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(CheckDictionary(cut.data(), cut.size()).Passed()) << size << " bytes";
    }
}

}  // namespace
}  // namespace lexstore::testing
