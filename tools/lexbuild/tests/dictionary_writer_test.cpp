// Reads the compiler's output back with an independent, whole-file reader
// and checks the structure the engine relies on.
#include "common/utf.h"
#include "format/byte_order.h"
#include "format/compressor.h"
#include "format/crc.h"
#include "format/dictionary_format.h"
#include "general/dictionary_check.h"
#include "general/search_engine_general.h"
#include "lexbuild/dictionary_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace lexbuild {
namespace {

using namespace lexstore;

// The content bytes are copied from a narrow string, and tag defaults to 0.
SourceEntry Entry(const std::u16string& key, const std::string& content, uint32_t tag = 0) {
    return SourceEntry {key, tag, std::vector<uint8_t>(content.begin(), content.end())};
}

// Only ASCII A–Z fold, by adding 32; any other unit, such as é, keeps its value.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

std::u16string Folded(std::u16string text) {
    std::transform(text.begin(), text.end(), text.begin(), Fold);
    return text;
}

// The whole logical image of a file, inflated, with its header.
struct Image {
    // header is the parsed header; bytes is the inflated image from ImageBase up to logicalEnd.
    DictionaryHeader header {};
    std::vector<uint8_t> bytes;  // logical address a is bytes[a - ImageBase()]
    uint32_t blockCount = 0;

    // There is no bounds check: address must lie between ImageBase and the image's end.
    const uint8_t* At(uint64_t address) const { return bytes.data() + (address - header.ImageBase()); }

    // A key record is UTF-16LE units up to a zero unit, then a 4-byte entry index. p + 2 steps
    // over the zero unit to reach the index.
    std::u16string KeyAt(uint32_t keyOffset, uint32_t* index) const {
        const uint8_t* p = At(header.keyAreaStart + keyOffset);
        std::u16string key;
        while (ReadU16LE(p) != 0) {
            key += static_cast<char16_t>(ReadU16LE(p));
            p += 2;
        }
        *index = ReadU32LE(p + 2);
        return key;
    }
    // The key is read again only for its length. For "app" this gives 2·(3+1) + 4 = 12 bytes.
    uint32_t KeyRecordSize(uint32_t keyOffset) const {
        uint32_t index = 0;
        return static_cast<uint32_t>(2 * (KeyAt(keyOffset, &index).size() + 1) + 4);
    }
};

Image ReadImage(const std::vector<uint8_t>& file) {
    Image image;
    image.header = ParseHeader(file.data());
    const DictionaryHeader& h = image.header;
    const uint64_t base = h.ImageBase();
    // This rounds up: an image of 100 bytes with blocks of 64 has 2 blocks.
    image.blockCount = static_cast<uint32_t>((h.logicalEnd - base + h.blockSize - 1) / h.blockSize);
    std::unique_ptr<CCompressor> codec = MakeCompressor(h.codec);
    // A table of 4-byte stored sizes, one per block, starts at ImageBase. The stored blocks follow
    // it back to back.
    uint64_t stored = base + 4 * image.blockCount;
    for (uint32_t b = 0; b < image.blockCount; ++b) {
        const uint32_t size = ReadU32LE(file.data() + base + 4 * b);
        // The spare 1024 bytes let a block that inflates too long show up as a wrong count instead
        // of overrunning the buffer.
        std::vector<uint8_t> block(h.blockSize + 1024);
        uint32_t capacity = static_cast<uint32_t>(block.size());
        const uint32_t produced = codec->Decompress(file.data() + stored, size, block.data(), &capacity);
        // Every block is full except the last, which holds the rest: 100 bytes with blocks of 64
        // give 64 and then 36.
        const uint64_t expected = std::min<uint64_t>(h.blockSize, h.logicalEnd - base - uint64_t {b} * h.blockSize);
        EXPECT_EQ(produced, expected) << "block " << b;
        image.bytes.insert(image.bytes.end(), block.begin(), block.begin() + produced);
        stored += size;
    }
    // The stored blocks must end exactly at mainSize, leaving nothing between the last block and
    // the end of the main part.
    EXPECT_EQ(stored, h.mainSize);
    return image;
}

// Walks the tree depth first, checking the order of children and that every
// leaf's bucket holds exactly the records starting with the leaf's prefix;
// returns the buckets in tree order as (key offset, count).
void WalkTree(const Image& image, uint32_t nodeOffset, const std::u16string& prefix,
              std::vector<std::pair<uint32_t, uint32_t>>* buckets) {
    const DictionaryHeader& h = image.header;
    // Node offsets count from treeStart, and the root is the node at offset 0.
    const TreeNode node = ParseTreeNode(image.At(h.treeStart + nodeOffset));
    ASSERT_FALSE(node.IsLeaf());
    ASSERT_GT(node.count, 0);
    // The node's whole children array must lie inside the tree area.
    ASSERT_LE(node.Target() + uint64_t {kTreeNodeSize} * node.count, h.treeSize);
    for (uint16_t i = 0; i < node.count; ++i) {
        const uint32_t childOffset = node.Target() + kTreeNodeSize * i;
        const TreeNode child = ParseTreeNode(image.At(h.treeStart + childOffset));
        if (i > 0) {
            const TreeNode previous = ParseTreeNode(image.At(h.treeStart + childOffset - kTreeNodeSize));
            // Siblings strictly ascend by folded character. So no two share a character up to
            // case, and a character-0 child can only come first.
            EXPECT_LT(Fold(previous.character), Fold(child.character)) << "children ascend";
        }
        // Character 0 adds nothing to the path: it marks the leaf for keys that end at this
        // prefix.
        const std::u16string path =
            child.character == 0 ? prefix : prefix + static_cast<char16_t>(child.character);
        if (!child.IsLeaf()) {
            ASSERT_NE(child.character, 0) << "the end of a key is always a leaf";
            WalkTree(image, childOffset, path, buckets);
            continue;
        }
        // A leaf's target is the key-area offset of its first record, and its count records follow
        // back to back.
        uint32_t offset = child.Target();
        for (uint16_t r = 0; r < child.count; ++r) {
            uint32_t index = 0;
            const std::u16string key = Folded(image.KeyAt(offset, &index));
            EXPECT_EQ(key.substr(0, path.size()), path);
            if (child.character == 0) {
                // The end-of-key leaf holds only keys equal to the path up to case, such as "app"
                // and "APP" under "app".
                EXPECT_EQ(key, path);
            }
            offset += image.KeyRecordSize(offset);
        }
        // Buckets are collected in tree order so the caller can check that they tile the key area.
        buckets->push_back({child.Target(), child.count});
    }
}

std::vector<SourceEntry> SampleEntries() {
    std::vector<SourceEntry> entries;
    // The keys include case variants ("apple"/"Apple", "band"/"Band", "app"/"APP"), keys that are
    // prefixes of others, the empty key, and é, which Fold leaves as it is. Tags run from 100 up.
    const char16_t* keys[] = {u"apple",  u"Apple", u"apples", u"app",   u"b",     u"banana",
                              u"band",   u"Band",  u"bandit", u"caf\u00E9", u"cafe", u"zebra",
                              u"_under", u"",      u"a",      u"APP",   u"ab",    u"abc"};
    uint32_t tag = 100;
    for (const char16_t* key : keys) {
        entries.push_back(Entry(key, "text of " + std::to_string(tag), tag));
        ++tag;
    }
    // Forty more keys: "manya" to "manyz", then "manyax" to "manynx". They are all distinct and
    // share one prefix, to fill buckets of many records.
    for (int i = 0; i < 40; ++i) entries.push_back(Entry(u"many" + std::u16string(1, char16_t(u'a' + i % 26)) + (i >= 26 ? u"x" : u""), "m", 7));
    return entries;
}

TEST(DictionaryWriter, WritesKeysInFoldedOrderWithATreeThatCoversThem) {
    // The 2·3·3 = 18 combinations include a block size of 7, smaller than most records, so records
    // are cut by block ends.
    for (uint32_t codec : {0u, 1u}) {
        for (uint32_t blockSize : {7u, 64u, 16384u}) {
            for (uint32_t bucketSize : {1u, 3u, 32u}) {
                SCOPED_TRACE("codec " + std::to_string(codec) + " block " + std::to_string(blockSize) +
                             " bucket " + std::to_string(bucketSize));
                BuildOptions options;
                options.codec = codec;
                options.blockSize = blockSize;
                options.bucketSize = bucketSize;
                std::vector<SourceEntry> input = SampleEntries();
                std::vector<uint8_t> file;
                std::string error;
                ASSERT_TRUE(BuildDictionary(input, options, &file, &error)) << error;
                const Image image = ReadImage(file);
                const DictionaryHeader& h = image.header;
                EXPECT_EQ(h.mainSize, file.size());
                EXPECT_EQ(h.entryCount, input.size());

                // Entries in order, each with its own content and tag.
                std::u16string previous;
                for (uint32_t i = 0; i < h.entryCount; ++i) {
                    // The entry table has 8 bytes per entry, giving a key offset and a data
                    // offset.
                    const EntryRecord record = ParseEntryRecord(image.At(h.entryTableStart + 8 * i));
                    uint32_t index = 0;
                    const std::u16string key = image.KeyAt(record.keyOffset, &index);
                    // Each key record carries its own entry's index, so the table and the key area
                    // must point at each other.
                    EXPECT_EQ(index, i);
                    if (i > 0) {
                        // Keys never go down in folded order; keys equal up to case may sit in
                        // either order.
                        EXPECT_LE(Folded(previous), Folded(key));
                    }
                    previous = key;
                    // A data record is a 4-byte content size, a 4-byte tag, and then the content.
                    const uint8_t* data = image.At(h.dataAreaStart + record.dataOffset);
                    const auto found = std::find_if(input.begin(), input.end(),
                                                    [&](const SourceEntry& e) { return e.key == key; });
                    ASSERT_NE(found, input.end());
                    EXPECT_EQ(ReadU32LE(data), found->content.size());
                    EXPECT_EQ(ReadU32LE(data + 4), found->tag);
                    EXPECT_TRUE(std::equal(found->content.begin(), found->content.end(), data + 8));
                }

                // Leaves in tree order cover the key area from start to end.
                std::vector<std::pair<uint32_t, uint32_t>> buckets;
                WalkTree(image, 0, u"", &buckets);
                // Bucket offsets must follow one another with no gap, each starting where the
                // previous one's records end.
                uint32_t expectedOffset = 0;
                uint32_t records = 0;
                for (const auto& [offset, count] : buckets) {
                    EXPECT_EQ(offset, expectedOffset);
                    for (uint32_t r = 0; r < count; ++r) expectedOffset += image.KeyRecordSize(expectedOffset);
                    records += count;
                }
                // Ending at keyAreaSize with entryCount records means every key record lies in
                // exactly one leaf.
                EXPECT_EQ(expectedOffset, h.keyAreaSize);
                EXPECT_EQ(records, h.entryCount);
            }
        }
    }
}

// Enough keys, sharing prefixes, to give the tree several levels and the
// key area many blocks; contents of many lengths, some longer than a small
// block.
std::vector<SourceEntry> ManyEntries() {
    // The fixed seed gives the same 3000 keys on every run.
    std::mt19937 random(7);
    std::map<std::u16string, SourceEntry> byKey;
    while (byKey.size() < 3000) {
        std::u16string key;
        const size_t length = 2 + random() % 9;
        // Only the letters a–f are used, with lengths of 2 to 10, so many keys share long
        // prefixes.
        for (size_t i = 0; i < length; ++i) key += static_cast<char16_t>(u'a' + random() % 6);
        // One key in five gets an uppercase first letter, giving keys that differ only in case.
        if (random() % 5 == 0) key[0] = static_cast<char16_t>(key[0] - 32);
        // The map keeps one entry per exact key, and a repeat overwrites it, so the loop runs
        // until 3000 distinct keys exist. Contents are 4 to 303 copies of one letter.
        byKey[key] = Entry(key, std::string(4 + random() % 300, static_cast<char>('a' + random() % 26)));
    }
    std::vector<SourceEntry> entries;
    // Map order compares code units, putting uppercase before lowercase. That is not folded order,
    // so the writer's own sorting is exercised.
    for (auto& [key, entry] : byKey) entries.push_back(std::move(entry));
    return entries;
}

std::vector<uint8_t> BuildWithBlockSize(const std::vector<SourceEntry>& input, uint32_t blockSize) {
    BuildOptions options;
    options.blockSize = blockSize;
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(BuildDictionary(input, options, &file, &error)) << error;
    return file;
}

// This is the index of the block holding a logical address: ImageBase + 300 with blocks of 256 is
// block 1.
uint64_t BlockOf(const DictionaryHeader& h, uint64_t address) { return (address - h.ImageBase()) / h.blockSize; }

// The image addresses of the children arrays below a node, and their bytes
// in all.
struct ArraySpan {
    // first starts at the largest value so that std::min can only lower it.
    uint64_t first = UINT64_MAX, end = 0, bytes = 0;
};

ArraySpan CheckSubtreesKeepToOneBlock(const Image& image, const TreeNode& node) {
    const DictionaryHeader& h = image.header;
    ArraySpan span;
    // The span begins as the node's own children array and grows by each non-leaf child's subtree.
    span.first = h.treeStart + node.Target();
    span.end = span.first + uint64_t {kTreeNodeSize} * node.count;
    span.bytes = span.end - span.first;
    for (uint16_t i = 0; i < node.count; ++i) {
        const TreeNode child = ParseTreeNode(image.At(span.first + kTreeNodeSize * i));
        if (child.IsLeaf()) continue;
        const ArraySpan below = CheckSubtreesKeepToOneBlock(image, child);
        span.first = std::min(span.first, below.first);
        span.end = std::max(span.end, below.end);
        span.bytes += below.bytes;
    }
    // Only subtrees whose arrays total at most one block must sit in one block; larger ones may
    // span several.
    if (span.bytes <= h.blockSize) {
        EXPECT_EQ(BlockOf(h, span.first), BlockOf(h, span.end - 1))
            << "a subtree of " << span.bytes << " bytes crosses a block's end";
    }
    return span;
}

// What a lookup reads of lexbuild's files: every bucket's scan (a window
// the engine sizes for keys of the longest length) in one block of keys,
// the rest of its path through the tree in one block once the subtree
// fits one, an entry's data record in as few blocks as its size allows,
// and the tree and the entry table stored at level 0.
TEST(DictionaryWriter, LaysTheFileOutForLookups) {
    const std::vector<SourceEntry> input = ManyEntries();
    for (const uint32_t blockSize : {256u, 1024u, 4096u}) {
        SCOPED_TRACE("block size " + std::to_string(blockSize));
        const std::vector<uint8_t> file = BuildWithBlockSize(input, blockSize);
        ASSERT_FALSE(file.empty());
        // The library's structural check must pass first; the layout checks below add to it.
        EXPECT_TRUE(CheckDictionary(file.data(), file.size()).Passed());
        const Image image = ReadImage(file);
        const DictionaryHeader& h = image.header;

        std::vector<std::pair<uint32_t, uint32_t>> buckets;
        WalkTree(image, 0, u"", &buckets);
        // This is the largest key record in bytes: maxKeyLength units, a zero unit, and a 4-byte
        // index counted as 2 units. A longest key of 10 gives (10+3)·2 = 26.
        const uint64_t recordBound = (uint64_t {h.maxKeyLength} + 3) * 2;
        size_t crossing = 0;
        for (const auto& [offset, count] : buckets) {
            // The scan reads at least minScanRecords records of the largest size, even in a
            // smaller bucket, and stops at the end of the key area.
            const uint64_t window = std::max(count, h.minScanRecords) * recordBound;
            const uint64_t end = std::min<uint64_t>(offset + window, h.keyAreaSize);
            // The scan crosses a block end when its first and last bytes fall in different blocks.
            if (BlockOf(h, h.keyAreaStart + offset) != BlockOf(h, h.keyAreaStart + end - 1)) {
                // Only a single record, or keys equal up to case, which
                // always share one bucket, cannot be split.
                uint32_t index = 0;
                const std::u16string first = Folded(image.KeyAt(offset, &index));
                // Keys equal up to case have the same length, so their records share the first
                // one's size and this offset lands on the bucket's last record.
                const uint32_t lastOffset = offset + (count - 1) * image.KeyRecordSize(offset);
                EXPECT_TRUE(count == 1 || first == Folded(image.KeyAt(lastOffset, &index)))
                    << "the scan of a bucket of " << count << " at key offset " << offset << " crosses a block's end";
                ++crossing;
            }
        }
        // Only the single records that a block's end cuts remain.
        EXPECT_LE(crossing, image.blockCount);

        // The walk starts at the root node, which sits at treeStart.
        CheckSubtreesKeepToOneBlock(image, ParseTreeNode(image.At(h.treeStart)));

        for (uint32_t i = 0; i < h.entryCount; ++i) {
            const EntryRecord record = ParseEntryRecord(image.At(h.entryTableStart + 8 * i));
            const uint64_t at = h.dataAreaStart + record.dataOffset;
            // A record's size is its 8-byte head plus the content size stored in that head.
            const uint64_t size = 8 + uint64_t {ReadU32LE(image.At(at))};
            // A record must cross exactly (size − 1) / blockSize block ends. 300 bytes with blocks
            // of 256 must cross one; a record that fits a block must not be split.
            EXPECT_EQ(BlockOf(h, at + size - 1) - BlockOf(h, at), (size - 1) / blockSize)
                << "entry " << i << " crosses more block ends than it must";
        }

        // A stored deflate block has type 0 in bits 1 and 2 of the byte after
        // the zlib header.
        uint64_t stored = h.ImageBase() + 4 * uint64_t {image.blockCount};
        for (uint32_t b = 0; b < image.blockCount; ++b) {
            const uint64_t begins = h.ImageBase() + uint64_t {b} * blockSize;
            // Blocks that begin between treeStart and dataAreaStart must be stored uncompressed,
            // and every other block must not be.
            const bool index = begins >= h.treeStart && begins < h.dataAreaStart;
            // stored + 2 steps over the two-byte zlib header. Then (byte >> 1) & 3 is the deflate
            // block type, where 0 means stored.
            EXPECT_EQ(((file[stored + 2] >> 1) & 3) == 0, index) << "block " << b;
            // Step to the next block by this block's stored size from the table.
            stored += ReadU32LE(file.data() + h.ImageBase() + 4 * b);
        }
    }
}

std::u16string CaseSwapped(std::u16string key) {
    for (char16_t& c : key) {
        // XOR with 0x20 swaps the case of an ASCII letter; every other unit is left alone.
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) c = static_cast<char16_t>(c ^ 0x20);
    }
    return key;
}

// The engine answers every probe on such a file as the key order says: each
// key exactly, each key with its case swapped up to case (or exactly, when
// that spelling is a key too), and each key followed by "{", which no key
// holds and which sorts after every letter, with the nearest key after it.
TEST(DictionaryWriter, LookupsOnTheLaidOutFileAnswerAsTheKeyOrderSays) {
    const std::vector<SourceEntry> input = ManyEntries();
    for (const uint32_t blockSize : {256u, 4096u}) {
        SCOPED_TRACE("block size " + std::to_string(blockSize));
        const std::vector<uint8_t> file = BuildWithBlockSize(input, blockSize);
        ASSERT_FALSE(file.empty());
        lexstore::testing::TempDir dir;
        // The engine opens a path, so the built bytes are first written to a file.
        const std::u16string path = dir.WriteFile("many.dic", std::string(file.begin(), file.end()));
        CSearchEngineGeneral engine;
        ASSERT_EQ(engine.Open(path.c_str(), ACCESS_READ), LEX_OK);
        std::vector<std::u16string> keys;
        std::map<std::u16string, uint32_t> indexOf;
        for (uint32_t i = 0; i < input.size(); ++i) {
            // 16 units hold the longest key here (10) plus its zero. size starts as the buffer's
            // byte count.
            char16_t key[16];
            uint32_t size = sizeof key;
            ASSERT_EQ(engine.GetKey(i, key, &size), LEX_OK);
            keys.push_back(key);
            // indexOf maps each exact spelling to its position in the engine's order.
            indexOf[key] = i;
        }
        // This is a plain linear answer to check the engine against. With equalCounts it is the
        // first key folding at or after the probe; without, the first strictly after.
        const auto firstNotBefore = [&](const std::u16string& probe, bool equalCounts) {
            for (uint32_t i = 0; i < keys.size(); ++i) {
                const std::u16string folded = Folded(keys[i]);
                if (folded > Folded(probe) || (equalCounts && folded == Folded(probe))) return i;
            }
            // A probe past every key is answered with the last key.
            return static_cast<uint32_t>(keys.size() - 1);
        };
        for (const SourceEntry& entry : input) {
            struct Probe {
                std::u16string text;
                uint32_t match, index;
            };
            // For example, "Abc" becomes "aBC". If "aBC" is not a key, the expected answer is the
            // first key folding to "abc".
            const std::u16string swapped = CaseSwapped(entry.key);
            const bool swappedIsKey = indexOf.count(swapped) != 0;
            const Probe probes[] = {
                {entry.key, MatchExact, indexOf[entry.key]},
                {swapped, swappedIsKey ? MatchExact : MatchIgnoringCase,
                 swappedIsKey ? indexOf[swapped] : firstNotBefore(swapped, true)},
                {entry.key + u"{", MatchNearest, firstNotBefore(entry.key + u"{", false)},
            };
            for (const Probe& probe : probes) {
                std::u16string text = probe.text;
                uint32_t index = 0, match = 0;
                // Find takes a mutable buffer, so each probe's text is copied first.
                ASSERT_EQ(engine.Find(text.data(), &index, &match), LEX_OK);
                EXPECT_EQ(match, probe.match) << lexstore::tools::Utf16ToUtf8(probe.text);
                EXPECT_EQ(index, probe.index) << lexstore::tools::Utf16ToUtf8(probe.text);
            }
        }
    }
}

TEST(DictionaryWriter, IdenticalContentAndTagShareOneDataRecord) {
    // The empty records come last in key order: the one written last is
    // empty, so the data area needs its byte of padding.
    const std::vector<SourceEntry> input = {
        Entry(u"alpha", "same text"), Entry(u"beta", "same text"), Entry(u"gamma", "same text", 7),
        Entry(u"delta", "other text"), Entry(u"x-ray", ""), Entry(u"yankee", ""),
    };
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(BuildDictionary(input, {}, &file, &error)) << error;
    const Image image = ReadImage(file);
    const DictionaryHeader& h = image.header;
    std::map<std::u16string, uint32_t> dataOffsetOf;
    for (uint32_t i = 0; i < h.entryCount; ++i) {
        const EntryRecord record = ParseEntryRecord(image.At(h.entryTableStart + 8 * i));
        uint32_t index = 0;
        dataOffsetOf[image.KeyAt(record.keyOffset, &index)] = record.dataOffset;
    }
    // alpha and beta match in both text and tag 0, so they point at one record.
    EXPECT_EQ(dataOffsetOf[u"alpha"], dataOffsetOf[u"beta"]);
    EXPECT_NE(dataOffsetOf[u"alpha"], dataOffsetOf[u"gamma"]);  // another tag
    EXPECT_NE(dataOffsetOf[u"alpha"], dataOffsetOf[u"delta"]);
    // The two empty texts with tag 0 also share one record.
    EXPECT_EQ(dataOffsetOf[u"x-ray"], dataOffsetOf[u"yankee"]);
    // Four records of 8 bytes of head each, their texts, and the padding.
    EXPECT_EQ(h.dataAreaSize, 4 * 8 + 9 + 9 + 10 + 0 + 1);
    // The data area is 32 + 28 + 1 = 61 bytes, so the shared empty record's 8-byte head must end
    // by byte 60 and leave the padding byte after it.
    EXPECT_LT(dataOffsetOf[u"yankee"] + 8, h.dataAreaSize);
}

// Records are stored as they are produced, block by block: contents longer
// than a block, and blocks that start inside a record head, must read back
// whole, with or without compression.
TEST(DictionaryWriter, RecordsSpanningBlocksReadBack) {
    std::vector<SourceEntry> input;
    // This builds keys "keya" to "keyl", content lengths 7i + 3 (3 to 80), and tags cycling 0, 1,
    // 2.
    for (int i = 0; i < 12; ++i) {
        std::string content;
        for (int k = 0; k < 7 * i + 3; ++k) content += static_cast<char>('a' + (i * 5 + k) % 26);
        input.push_back(Entry(u"key" + std::u16string(1, static_cast<char16_t>(u'a' + i)), content,
                              static_cast<uint32_t>(i % 3)));
    }
    // "same" repeats entry 5's text and its tag 2, so it must share that entry's record.
    input.push_back(Entry(u"same", std::string(input[5].content.begin(), input[5].content.end()), 5 % 3));
    for (const uint32_t codec : {0u, 1u}) {
        // Blocks of 5 and 16 are smaller than a record head plus its text, so block ends fall
        // inside heads and texts.
        for (const uint32_t blockSize : {5u, 16u, 4096u}) {
            SCOPED_TRACE("codec " + std::to_string(codec) + ", block size " + std::to_string(blockSize));
            BuildOptions options;
            options.codec = codec;
            options.blockSize = blockSize;
            std::vector<uint8_t> file;
            std::string error;
            ASSERT_TRUE(BuildDictionary(input, options, &file, &error)) << error;
            const Image image = ReadImage(file);
            const DictionaryHeader& h = image.header;
            ASSERT_EQ(h.entryCount, input.size());
            std::map<std::u16string, std::pair<uint32_t, std::vector<uint8_t>>> stored;
            std::map<std::u16string, uint32_t> dataOffsets;
            for (uint32_t i = 0; i < h.entryCount; ++i) {
                const EntryRecord record = ParseEntryRecord(image.At(h.entryTableStart + 8 * i));
                uint32_t index = 0;
                const uint8_t* data = image.At(h.dataAreaStart + record.dataOffset);
                const uint32_t size = ReadU32LE(data);
                // Each record, head and content, must lie wholly inside the data area.
                ASSERT_LE(record.dataOffset + 8 + uint64_t {size}, h.dataAreaSize);
                const std::u16string key = image.KeyAt(record.keyOffset, &index);
                stored[key] = {ReadU32LE(data + 4), std::vector<uint8_t>(data + 8, data + 8 + size)};
                dataOffsets[key] = record.dataOffset;
            }
            for (const SourceEntry& entry : input) {
                const auto found = stored.find(entry.key);
                ASSERT_NE(found, stored.end());
                EXPECT_EQ(found->second.first, entry.tag);
                EXPECT_EQ(found->second.second, entry.content);
            }
            // "same" shares the record of the entry whose text and tag it repeats.
            EXPECT_EQ(dataOffsets[u"same"], dataOffsets[input[5].key]);
        }
    }
}

TEST(DictionaryWriter, HeaderReportsSizesChecksumAndUserData) {
    BuildOptions options;
    options.userData = {1, 2, 3, 4, 5};
    options.dictionaryId = 0xC0FFEE;
    options.extra = 9;
    options.localeId = 0x0804;
    std::vector<uint8_t> file;
    std::string error;
    // "longer key" (10 units) sets maxKeyLength, and "content!!" (9 bytes) sets maxEntrySize.
    ASSERT_TRUE(BuildDictionary({Entry(u"Long", "x"), Entry(u"longer key", "content!!")}, options, &file, &error));
    const DictionaryHeader h = ParseHeader(file.data());
    EXPECT_EQ(h.version, kVersionPlain);
    EXPECT_EQ(h.subVersion, kSubVersionPlain);
    EXPECT_EQ(h.maxKeyLength, 10u);
    EXPECT_EQ(h.maxEntrySize, 9u);
    EXPECT_EQ(h.userDataOffset, kHeaderSize);
    EXPECT_EQ(h.userDataSize, 5u);
    // The fifth user-data byte sits at header end + 4, so the user data follows the header byte
    // for byte.
    EXPECT_EQ(file[kHeaderSize + 4], 5);
    EXPECT_EQ(h.dictionaryId, 0xC0FFEEu);
    EXPECT_EQ(h.localeId, 0x0804u);
    // CRC-16/ARC covers from byte 16 up to the image; the first 16 bytes are outside it.
    EXPECT_EQ(h.checksum, Crc16Arc(file.data() + 16, h.ImageBase() - 16));
    EXPECT_NE(h.checksum, 0u);
    // The key area opens the image, and the data area closes it.
    EXPECT_EQ(h.keyAreaStart, h.ImageBase());
    EXPECT_EQ(h.logicalEnd, h.dataAreaStart + h.dataAreaSize);

    options.checksum = false;
    // The same file vector is reused; the build replaces what it held.
    ASSERT_TRUE(BuildDictionary({Entry(u"a", "x")}, options, &file, &error));
    EXPECT_EQ(ParseHeader(file.data()).checksum, 0u);
}

TEST(DictionaryWriter, BlockCountFollowsTheImageSize) {
    BuildOptions options;
    options.codec = 0;
    std::vector<uint8_t> file;
    std::string error;
    // This first build, at the default block size, only measures the image's size.
    ASSERT_TRUE(BuildDictionary({Entry(u"a", "")}, options, &file, &error));
    const DictionaryHeader probe = ParseHeader(file.data());
    const uint32_t imageSize = probe.logicalEnd - static_cast<uint32_t>(probe.ImageBase());
    for (uint32_t extra : {0u, 1u}) {
        // A block size of imageSize gives one block; one byte less gives two, the second holding
        // the last byte.
        options.blockSize = imageSize - extra;  // exactly one block, then one byte more
        ASSERT_TRUE(BuildDictionary({Entry(u"a", "")}, options, &file, &error));
        const Image image = ReadImage(file);
        EXPECT_EQ(image.blockCount, 1 + extra);
        if (extra == 1) {
            // The table's second entry is 1: the single leftover byte, stored at that size under
            // codec 0.
            EXPECT_EQ(ReadU32LE(file.data() + image.header.ImageBase() + 4), 1u);
        }
    }
}

TEST(DictionaryWriter, RefusesBadInput) {
    struct Case {
        const char* name;
        std::vector<SourceEntry> entries;
        BuildOptions options;
        const char* message;
    };
    BuildOptions shortKeys;
    shortKeys.maxKeyLength = 3;
    BuildOptions badCodec;
    // Codec 2 lies outside the codecs 0 and 1 that the other tests build with.
    badCodec.codec = 2;
    BuildOptions noBlock;
    noBlock.blockSize = 0;
    const Case cases[] = {
        {"nothing", {}, {}, "no entries"},
        {"identical keys", {Entry(u"same", "1"), Entry(u"other", ""), Entry(u"same", "2")}, {}, "duplicate key: \"same\""},
        {"key too long", {Entry(u"abcd", "")}, shortKeys, "key too long"},
        {"NUL in a key", {Entry(std::u16string(u"a\0b", 3), "")}, {}, "NUL"},
        {"codec", {Entry(u"a", "")}, badCodec, "codec"},
        {"block size", {Entry(u"a", "")}, noBlock, "block size"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_FALSE(BuildDictionary(c.entries, c.options, &file, &error)) << c.name;
        // Only a phrase of the message is checked, not its whole text.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
    // Keys that differ only in case are distinct entries.
    std::vector<uint8_t> file;
    std::string error;
    // Duplicates are decided by exact spelling, so "Same" and "same" build.
    EXPECT_TRUE(BuildDictionary({Entry(u"Same", "1"), Entry(u"same", "2")}, {}, &file, &error)) << error;
}

// The longest key decides the limit unless one is given; a key the limit
// refuses is named with the line it came from.
TEST(DictionaryWriter, FitsTheLongestKeyAndNamesTheLineOfAKeyItRefuses) {
    struct Case {
        const char* name;
        size_t longKey;       // units of the key on line 3
        uint32_t limit;       // --max-key-length; 0: not given
        uint32_t headerLongest;  // 0: refused
        std::string message;
    };
    // One past kLongestKeyAllowed is reported as 65536 units against at most 65535. The key is
    // quoted as its first 60 units followed by "...".
    const Case cases[] = {
        {"a long key fits by default", 283, 0, 283, ""},
        {"the most a dictionary holds", kLongestKeyAllowed, 0, kLongestKeyAllowed, ""},
        {"one more than that", kLongestKeyAllowed + 1, 0, 0,
         "words.tsv:3: key too long (65536 units, at most 65535, the most a dictionary holds and "
         "--max-key-length allows): \"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\"..."},
        {"a limit given and kept", 255, 255, 255, ""},
        {"a limit given and passed", 283, 255, 0,
         "words.tsv:3: key too long (283 units, at most 255 by --max-key-length)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SourceEntry> entries = {Entry(u"short", "a"), Entry(std::u16string(c.longKey, u'k'), "b"),
                                            Entry(u"zebra", "c")};
        for (size_t i = 0; i < entries.size(); ++i) entries[i].line = 2 * i + 1;
        BuildOptions options;
        options.maxKeyLength = c.limit;
        std::vector<uint8_t> file;
        std::string error;
        MemorySink sink(&file);
        // Given the file name, the list lets errors start with "words.tsv:line:", and the sink
        // collects the output in file.
        const bool built = BuildDictionary(EntryList(entries, "words.tsv"), options, &sink, &error);
        EXPECT_EQ(built, c.headerLongest != 0) << error;
        if (built) {
            EXPECT_EQ(ReadImage(file).header.maxKeyLength, c.headerLongest);
        } else {
            // Only a prefix is compared, so the message may go on after it.
            EXPECT_EQ(error.substr(0, c.message.size()), c.message);
        }
    }
}

// A sink whose n-th write fails, standing for a file that fills its disk.
class FailingSink final : public ByteSink {
public:
    // A failingWrite of 1 makes the very first write fail.
    explicit FailingSink(int failingWrite) : m_left(failingWrite) {}
    bool Append(const uint8_t* bytes, size_t size) override { return Write(bytes, size); }
    // Overwrite counts as a write just like Append, so rewriting the header can be the write that
    // fails.
    bool Overwrite(uint64_t, const uint8_t* bytes, size_t size) override { return Write(bytes, size); }
    uint64_t Size() const override { return m_size; }
    // This is a fixed message holding non-ASCII text; the build's error must equal it unchanged.
    std::string WriteFailure() const override { return "\u8BCD\u5178 dir/out.dic: cannot write"; }
    // This is true once the failing write has been reached, whether or not the build stopped
    // there.
    bool Failed() const { return m_left <= 0; }

private:
    bool Write(const uint8_t*, size_t size) {
        m_size += size;
        // The count is decremented before the test: from 3, writes 1 and 2 succeed, write 3 fails,
        // and every later write fails too.
        return --m_left > 0;
    }
    int m_left;
    uint64_t m_size = 0;
};

// Whichever write fails (the head, a block, the table, the final header,
// the range block), the error is the sink's own, naming its file.
TEST(DictionaryWriter, AFailedWriteReportsTheSinksFailure) {
    const std::vector<SourceEntry> entries {Entry(u"apple", "a fruit"), Entry(u"pear", "another")};
    const std::vector<IpRange> ranges {{0x0A000000, u"ten"}, {0x0B000000, u"eleven"}};
    for (const bool ip : {false, true}) {
        int failingWrite = 1;
        // The failing write moves forward one at a time until a build finishes without reaching
        // it. Every earlier run must fail with the sink's own message.
        for (;; ++failingWrite) {
            SCOPED_TRACE(std::string(ip ? "ip" : "words") + ", write " + std::to_string(failingWrite));
            FailingSink sink(failingWrite);
            std::string error;
            const EntryList list(entries);
            // The same sink drives both builders, so the IP range block's writes are cut as well.
            const bool built = ip ? BuildIpDictionary(ranges, {}, &sink, &error) : BuildDictionary(list, {}, &sink, &error);
            if (!sink.Failed()) {
                EXPECT_TRUE(built) << error;
                break;
            }
            EXPECT_FALSE(built);
            EXPECT_EQ(error, sink.WriteFailure());
        }
        // More than three failing positions were tried, so the build made at least that many
        // writes.
        EXPECT_GT(failingWrite, 3);  // the head, the blocks and the header were each cut
    }
}

TEST(DictionaryWriter, IpDictionariesCarryARangeBlock) {
    // The starts are given out of order; the range block must hold them sorted.
    const std::vector<IpRange> ranges = {{0x0A000000, u"ten"}, {0x01020304, u"one"}, {0xC0A80000, u"lan"}};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(BuildIpDictionary(ranges, {}, &file, &error)) << error;
    const DictionaryHeader h = ParseHeader(file.data());
    EXPECT_EQ(h.version, kVersionIp);
    EXPECT_EQ(h.subVersion, kSubVersionIp);
    // The range block is 32 bytes appended after the main part: a size, then four bytes, a count,
    // three starts and a CRC-32.
    ASSERT_EQ(file.size() - h.mainSize, 32u);
    const uint8_t* block = file.data() + h.mainSize;
    // The block opens with its own byte size.
    EXPECT_EQ(ReadU32LE(block), 32u);
    EXPECT_EQ(std::vector<uint8_t>(block + 4, block + 8), std::vector<uint8_t>({1, 0, 0, 3}));
    EXPECT_EQ(ReadU32LE(block + 12), 3u);
    // The starts are in ascending numeric order, unlike the text order of the entry keys.
    EXPECT_EQ(ReadU32LE(block + 16), 0x01020304u);
    EXPECT_EQ(ReadU32LE(block + 20), 0x0A000000u);
    EXPECT_EQ(ReadU32LE(block + 24), 0xC0A80000u);
    // The last four bytes are the CRC-32 of the 28 bytes before them.
    EXPECT_EQ(ReadU32LE(block + 28), Crc32(block, 28));

    // Entries are keyed by the decimal start, in text order (167772160 for
    // 10.0.0.0 sorts before 16909060 for 1.2.3.4), and their text has the
    // word elements.
    const Image image = ReadImage(file);
    uint32_t index = 0;
    const EntryRecord first = ParseEntryRecord(image.At(h.entryTableStart));
    EXPECT_EQ(image.KeyAt(first.keyOffset, &index), u"167772160");
    const uint8_t* data = image.At(h.dataAreaStart + first.dataOffset);
    std::u16string text;
    // The content size is in bytes, so size / 2 UTF-16LE units follow the 8-byte head, and the
    // text ends in a zero unit.
    for (uint32_t i = 0; i < ReadU32LE(data) / 2; ++i) text += static_cast<char16_t>(ReadU16LE(data + 8 + 2 * i));
    EXPECT_EQ(text, IpEntryText(u"167772160", u"ten") + u'\0');

    // Two ranges with the same start are refused, and so is an empty list.
    EXPECT_FALSE(BuildIpDictionary({{1, u"a"}, {1, u"b"}}, {}, &file, &error));
    EXPECT_FALSE(BuildIpDictionary({}, {}, &file, &error));
}

}  // namespace
}  // namespace lexbuild
