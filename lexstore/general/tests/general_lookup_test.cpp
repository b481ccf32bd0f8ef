// Lookups on generated dictionaries against a brute-force reference over the
// same sorted keys, and the block cache's rules.
#include "collation/string_compare.h"
#include "format/byte_order.h"
#include "general/search_engine_general.h"
#include "general/tests/dictionary_fixture.h"
#include "support/counting_files.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace lexstore::testing {
namespace {

// Builds "entry " followed by one letter that cycles A to Z with i % 26. For example, i = 27 gives
// "entry B".
std::u16string Text(uint32_t i) { return u"entry " + std::u16string(1, char16_t(u'A' + i % 26)); }

// The seed set holds the hard cases: the empty key, case variants of one word, accented letters,
// CJK text and a leading underscore. Because std::set drops duplicates, the loop keeps drawing
// random keys until 400 distinct ones exist.
std::vector<std::u16string> GeneratedKeys() {
    std::set<std::u16string> keys = {u"",       u"a",     u"A",      u"ab",     u"Ab",    u"abc",
                                     u"abcd",   u"abd",   u"b",      u"band",   u"Band",  u"BAND",
                                     u"bandit", u"caf\u00E9", u"cafe", u"Caf\u00C9", u"_x",  u"zz",
                                     u"\u4E2D\u6587", u"\u4E2D", u"z\u00FF"};
    // A fixed seed makes every run build the same 400 keys.
    std::mt19937 random(7);
    const std::u16string letters = u"abcABC\u00E9xyz_";
    while (keys.size() < 400) {
        std::u16string key;
        // Random keys are 1 to 6 units long, drawn from a small alphabet so that case variants and
        // shared prefixes are common.
        const size_t length = 1 + random() % 6;
        for (size_t i = 0; i < length; ++i) key += letters[random() % letters.size()];
        keys.insert(key);
    }
    // These keys are in std::set's char16_t order, not the dictionary's order, so anything
    // compared against file positions goes through Sorted first.
    return {keys.begin(), keys.end()};
}

// The keys in the file's order: folded order, exact order among case variants.
std::vector<std::u16string> Sorted(std::vector<std::u16string> keys) {
    // The folding comparer decides the order. The exact one only breaks ties between keys that
    // fold equal, such as "ab" and "Ab", so the result is one total order.
    CStringCompareCRT folding, exact;
    folding.SetFlags(kFlagsStringSortIgnoreCase);
    exact.SetFlags(kFlagsStringSort);
    std::sort(keys.begin(), keys.end(), [&](const std::u16string& a, const std::u16string& b) {
        const int32_t f = folding.Compare(a.c_str(), b.c_str());
        return f != 0 ? f < 0 : exact.Compare(a.c_str(), b.c_str()) < 0;
    });
    return keys;
}

// The index and match kind that Find is expected to report for one probe.
struct Expected {
    uint32_t index;
    uint32_t match;
};

// Reference model of Find. An exact, code-unit-equal key anywhere in the list wins over an earlier
// key that only matches ignoring case. Only when no key is equal does the folded scan return the
// first key that folds equal (MatchIgnoringCase) or the first key that folds greater
// (MatchNearest). For example, with "ab" and "Ab" present, probe "Ab" gets its own index as exact,
// while probe "aB" gets the first of the two as ignoring case.
Expected BruteForceFind(const std::vector<std::u16string>& sorted, const std::u16string& probe) {
    CStringCompareCRT folding;
    folding.SetFlags(kFlagsStringSortIgnoreCase);
    for (uint32_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i] == probe) return {i, MatchExact};
    }
    for (uint32_t i = 0; i < sorted.size(); ++i) {
        const int32_t order = folding.Compare(sorted[i].c_str(), probe.c_str());
        if (order == 0) return {i, MatchIgnoringCase};
        if (order > 0) return {i, MatchNearest};
    }
    // A probe that folds after every key reports the last index as nearest.
    return {static_cast<uint32_t>(sorted.size() - 1), MatchNearest};
}

// For each key this adds the key itself, its ASCII case-flipped form, every proper prefix starting
// with the empty one, and the key with "!" or "é" appended. For example, "Ab" yields "Ab", "aB",
// "", "A", "Ab!" and "Abé". The fixed probes at the front cover the two ends and a few strings
// between keys.
std::vector<std::u16string> Probes(const std::vector<std::u16string>& keys) {
    std::vector<std::u16string> probes = {u"", u"\uFFFF", u"zzzzzz", u"~", u" ", u"abca", u"ba"};
    for (const std::u16string& key : keys) {
        probes.push_back(key);
        std::u16string flipped = key;
        for (char16_t& c : flipped) {
            // Only ASCII letters are flipped, using the distance of 32 between the two cases. "é"
            // and CJK units stay as they are.
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
            else if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        }
        probes.push_back(flipped);
        for (size_t n = 0; n < key.size(); ++n) probes.push_back(key.substr(0, n));
        probes.push_back(key + u"!");
        probes.push_back(key + u"\u00E9");
    }
    return probes;
}

// Compiles the same keys under several layouts and checks three things at every index: GetKey
// returns the sorted key, GetEntry returns text beginning with that key, and Find agrees with
// BruteForceFind for every probe.
TEST(GeneralLookup, FindGetKeyAndGetEntryMatchTheReference) {
    const std::vector<std::u16string> keys = GeneratedKeys();
    const std::vector<std::u16string> sorted = Sorted(keys);
    std::vector<lexbuild::SourceEntry> entries;
    // Entries go in unsorted, in set order, so the compiler's own ordering is what Sorted has to
    // reproduce. Each text starts with key + "=", and each tag is the key's position in keys, so
    // the entry read back can be traced to its key.
    for (uint32_t i = 0; i < keys.size(); ++i) entries.push_back(TextEntry(keys[i], keys[i] + u"=" + Text(i), i));
    const std::vector<std::u16string> probes = Probes(keys);

    TempDir dir;
    struct Layout {
        uint32_t codec, blockSize, bucketSize, minScanRecords;
    };
    // The codec, block size (13 up to 16384 bytes), bucket size (1 up to 200) and minScanRecords
    // are all varied, so the same lookups are checked under several file layouts.
    const Layout layouts[] = {{0, 13, 1, 1}, {1, 13, 4, 2}, {1, 64, 32, 16}, {0, 4096, 3, 16}, {1, 16384, 200, 16}};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE("codec " + std::to_string(layout.codec) + " block " + std::to_string(layout.blockSize) +
                     " bucket " + std::to_string(layout.bucketSize));
        lexbuild::BuildOptions options;
        options.codec = layout.codec;
        options.blockSize = layout.blockSize;
        options.bucketSize = layout.bucketSize;
        options.minScanRecords = layout.minScanRecords;
        // Each layout overwrites the same file name and uses a fresh engine for it.
        const std::u16string path = WriteDictionary(dir, "generated.dic", Compile(entries, options));
        CSearchEngineGeneral engine;
        ASSERT_EQ(engine.Open(path.c_str(), ACCESS_READ), LEX_OK);

        for (uint32_t i = 0; i < sorted.size(); ++i) {
            // This is a two-call protocol. A null buffer only reports the size in bytes, including
            // the terminator. The second call fills it in, and pop_back drops the terminator. For
            // example, "ab" reports 6 bytes, which is 3 units, leaving "ab".
            uint32_t size = 0;
            ASSERT_EQ(engine.GetKey(i, nullptr, &size), LEX_OK);
            std::u16string key(size / 2, u'\0');
            ASSERT_EQ(engine.GetKey(i, key.data(), &size), LEX_OK);
            key.pop_back();
            EXPECT_EQ(key, sorted[i]);

            uint32_t tag = 0;
            // An empty entry would report size 0, and then the second call is skipped. Here every
            // text is non-empty, so it always runs.
            ASSERT_EQ(engine.GetEntry(i, nullptr, &size, &tag), LEX_OK);
            std::u16string text(size / 2, u'\0');
            if (size > 0) {
                ASSERT_EQ(engine.GetEntry(i, text.data(), &size, &tag), LEX_OK);
            }
            // Only the leading key + "=" is compared, since Text(i) depends on the unsorted index.
            EXPECT_EQ(text.substr(0, key.size() + 1), key + u"=");
            // The tag was the key's index in the unsorted list, so a tag that did not follow its
            // entry through sorting would point at another key.
            EXPECT_EQ(keys[tag], key) << "the tag travels with its entry";
        }
        for (const std::u16string& probe : probes) {
            // Find takes a writable buffer, so the probe is copied. The 99999 and 99 start values
            // show whether Find really writes both outputs.
            std::u16string buffer = probe;
            uint32_t index = 99999, match = 99;
            ASSERT_EQ(engine.Find(buffer.data(), &index, &match), LEX_OK);
            const Expected expected = BruteForceFind(sorted, probe);
            EXPECT_EQ(index, expected.index) << "probe of length " << probe.size();
            EXPECT_EQ(match, expected.match) << "probe of length " << probe.size();
        }
    }
}

// Builds 20 keys "keya" and on, plus "void" with empty text, for 21 entries; the calls below find
// "void" at index 20.
TEST(GeneralLookup, KeysEntriesAndNeighboursCheckTheirArguments) {
    TempDir dir;
    std::vector<lexbuild::SourceEntry> entries;
    for (int i = 0; i < 20; ++i) entries.push_back(TextEntry(u"key" + std::u16string(1, char16_t(u'a' + i)), u"t"));
    entries.push_back(TextEntry(u"void", u""));
    const std::u16string path = WriteDictionary(dir, "d.dic", Compile(entries));
    CSearchEngineGeneral engine;
    uint32_t size = 0, tag = 0;
    // Before Open, every call reports LEX_E_INVALIDFILE.
    EXPECT_EQ(engine.GetKey(0, nullptr, &size), LEX_E_INVALIDFILE) << "not open";
    ASSERT_EQ(engine.Open(path.c_str(), ACCESS_READ), LEX_OK);

    // 21 is one past the last index.
    EXPECT_EQ(engine.GetKey(21, nullptr, &size), LEX_E_BADINDEX);
    EXPECT_EQ(engine.GetEntry(21, nullptr, &size, &tag), LEX_E_BADINDEX);
    ASSERT_EQ(engine.GetKey(0, nullptr, &size), LEX_OK);
    EXPECT_EQ(size, 10u);  // "keya" and its terminator
    char16_t key[5];
    // A size one byte short of the 10 needed fails, and exactly 10 succeeds.
    size = 9;
    EXPECT_EQ(engine.GetKey(0, key, &size), LEX_E_BUFFERTOOSMALL);
    size = 10;
    EXPECT_EQ(engine.GetKey(0, key, &size), LEX_OK);
    EXPECT_EQ(std::u16string(key), u"keya");
    char16_t text[1];
    // One byte is less than entry 0's text "t" needs.
    size = 1;
    EXPECT_EQ(engine.GetEntry(0, text, &size, &tag), LEX_E_BUFFERTOOSMALL);
    // An empty entry reports size 0 and reads as nothing, into any buffer.
    ASSERT_EQ(engine.GetEntry(20, nullptr, &size, &tag), LEX_OK);
    EXPECT_EQ(size, 0u);
    size = 0;
    EXPECT_EQ(engine.GetEntry(20, text, &size, &tag), LEX_OK);
    EXPECT_EQ(size, 0u);

    // count is in/out: it carries the number asked for, and on return the number written.
    // Neighbours come back in ascending index order on both sides. Direction 0 is rejected, a
    // count of 0 writes nothing, and a request running off either end is cut short, as with 18
    // forward by 5, which gives only 19 and 20.
    struct Case {
        uint32_t index;
        int32_t direction;
        int32_t count;
        std::vector<uint32_t> expected;
        LexResult result;
    };
    const Case cases[] = {
        {0, -1, 3, {}, LEX_OK},
        {20, 1, 3, {}, LEX_OK},
        {10, -1, 3, {7, 8, 9}, LEX_OK},
        {10, 1, 2, {11, 12}, LEX_OK},
        {18, 1, 5, {19, 20}, LEX_OK},
        {999, -1, 2, {18, 19}, LEX_OK},  // past the end counts as the last entry
        {5, 0, 2, {}, LEX_E_INVALIDARG},
        {5, 1, 0, {}, LEX_OK},
    };
    for (const Case& c : cases) {
        // 0xDEAD marks unwritten slots. Resizing to the reported count drops them before the
        // comparison.
        std::vector<uint32_t> indexes(8, 0xDEAD);
        int32_t count = c.count;
        EXPECT_EQ(engine.GetNeighbours(c.index, c.direction, &count, indexes.data()), c.result);
        if (c.result != LEX_OK) continue;
        indexes.resize(static_cast<size_t>(count));
        EXPECT_EQ(indexes, c.expected) << c.index << " " << c.direction;
    }
}

// Serves a range of file bytes damaged while asked to, as a disk whose
// sectors went bad and were written again.
class DamagingFiles final : public platform::FileSystemWrapper {
public:
    // Damage sets a half-open range [from, to) of absolute file offsets whose bytes are altered
    // when read. Mend empties the range by setting to = from, so later reads see the real bytes;
    // the disk itself never changes.
    void Damage(uint64_t from, uint64_t to) {
        m_from = from;
        m_to = to;
    }
    void Mend() { m_to = m_from; }

    bool ReadAt(Handle file, uint64_t offset, void* buffer, uint32_t length, uint32_t* got) override {
        if (!FileSystemWrapper::ReadAt(file, offset, buffer, length, got)) return false;
        auto* bytes = static_cast<uint8_t*>(buffer);
        // Only the overlap of the bytes actually read and the damaged range is XORed with 0x5A.
        // For example, a read at offset 100 that got 50 bytes, with damage 120 to 122, alters
        // buffer bytes 20 and 21.
        for (uint64_t at = std::max(offset, m_from); at < std::min<uint64_t>(offset + *got, m_to); ++at) {
            bytes[at - offset] ^= 0x5A;
        }
        return true;
    }

private:
    uint64_t m_from = 0;
    uint64_t m_to = 0;
};

// Each fixture builds 50 keys with codec 1 and 32-byte blocks, so the image spans many blocks.
class BlockCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<lexbuild::SourceEntry> entries;
        for (int i = 0; i < 50; ++i) entries.push_back(TextEntry(u"word" + std::u16string(1, char16_t(u'A' + i)), u"some text"));
        lexbuild::BuildOptions options;
        options.codec = 1;
        options.blockSize = 32;
        m_file = Compile(entries, options);
        m_path = WriteDictionary(m_dir, "d.dic", m_file);
        ASSERT_EQ(m_engine.Open(m_path.c_str(), ACCESS_READ), LEX_OK);
        // m_base is used both as the logical address where block 0 begins and as the file offset
        // of the block-size table.
        m_base = static_cast<uint32_t>(HeaderOf(m_file).ImageBase());
    }

    // Sets the fake clock to tick, then reads one byte at the start of the given 32-byte block, so
    // the cache loads or hits that block at that tick.
    LexResult ReadBlock(uint32_t block, uint32_t tick) {
        m_clock.Set(tick);
        uint8_t byte = 0;
        return m_engine.ReadLogical(m_base + 32 * block, 1, &byte);
    }

    // Lists the block held by each cache slot in slot order, with -1 for an empty slot.
    std::vector<int32_t> Slots() const {
        std::vector<int32_t> blocks;
        for (const CacheSlot& slot : m_engine.Cache()) blocks.push_back(slot.block);
        return blocks;
    }

    TempDir m_dir;
    std::vector<uint8_t> m_file;
    std::u16string m_path;
    FakeClock m_clock;
    DamagingFiles m_files;
    // Declared after m_files and m_clock so that both exist before the engine is built. The engine
    // then reads through the damaging wrapper and takes its cache ages from the fake clock.
    CSearchEngineGeneral m_engine {{m_files, m_clock}};
    uint32_t m_base = 0;
};

// The cache has eight slots and evicts by load time, not last use. Block 0 loaded at 100 and hit
// at 200 is still the oldest load at 300, so block 8 takes slot 0. Block 9 then takes block 1's
// slot, which was loaded at 101.
TEST_F(BlockCacheTest, TheNinthBlockReplacesTheEarliestLoadEvenIfHitSince) {
    for (uint32_t b = 0; b < 8; ++b) ASSERT_EQ(ReadBlock(b, 100 + b), LEX_OK);
    EXPECT_EQ(Slots(), (std::vector<int32_t> {0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(ReadBlock(0, 200), LEX_OK);  // a hit does not renew the load time
    ASSERT_EQ(ReadBlock(8, 300), LEX_OK);
    EXPECT_EQ(Slots(), (std::vector<int32_t> {8, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(ReadBlock(9, 301), LEX_OK);
    EXPECT_EQ(Slots(), (std::vector<int32_t> {8, 9, 2, 3, 4, 5, 6, 7}));
}

TEST_F(BlockCacheTest, AgesSurviveTheTickCounterWrapping) {
    // Ages are measured from the load tick across the wrap. At tick 10, block 0 loaded at
    // 0xFFFFFFFE is 12 ticks old in unsigned arithmetic, older than block 2 loaded at 0, so block
    // 8 replaces block 0.
    const uint32_t ticks[] = {0xFFFFFFFE, 0xFFFFFFFF, 0, 1, 2, 3, 4, 5};
    for (uint32_t b = 0; b < 8; ++b) ASSERT_EQ(ReadBlock(b, ticks[b]), LEX_OK);
    ASSERT_EQ(ReadBlock(8, 10), LEX_OK);  // slot 0 is the oldest, loaded before the wrap
    EXPECT_EQ(Slots(), (std::vector<int32_t> {8, 1, 2, 3, 4, 5, 6, 7}));
    // At tick 50, blocks 20 to 26 take slots 1 to 7 in order of their load ages (51, 50, 49 and so
    // on). That leaves slot 0, loaded at 10 and now 40 old, as the oldest for block 27.
    for (uint32_t b = 20; b < 28; ++b) ASSERT_EQ(ReadBlock(b, 50), LEX_OK);  // equal ages: lowest slot
    EXPECT_EQ(Slots()[0], 27);
}

TEST_F(BlockCacheTest, ADamagedBlockLeavesNoSlotAndIsTriedAgain) {
    const DictionaryHeader h = HeaderOf(m_file);
    // The block-size table has one u32 per 32-byte block, rounded up. Stored blocks follow the
    // table, so block 3 starts after the table plus the stored sizes of blocks 0 to 2.
    const uint32_t count = (h.logicalEnd - m_base + 31) / 32;
    uint32_t start = m_base + 4 * count;
    for (uint32_t b = 0; b < 3; ++b) start += ReadU32LE(m_file.data() + m_base + 4 * b);
    std::vector<uint8_t> damaged = m_file;
    damaged[start + 2] ^= 0xFF;  // inside block 3's zlib stream
    damaged[start + 3] ^= 0xFF;
    const std::u16string path = WriteDictionary(m_dir, "damaged.dic", damaged);
    // Opening the damaged copy replaces the fixture's open file.
    ASSERT_EQ(m_engine.Open(path.c_str(), ACCESS_READ), LEX_OK);
    EXPECT_EQ(ReadBlock(3, 1), LEX_E_INVALIDFILE);
    // The failed block took no slot, so all eight slots stay empty.
    EXPECT_EQ(Slots(), std::vector<int32_t>(8, -1));
    EXPECT_EQ(ReadBlock(3, 2), LEX_E_INVALIDFILE) << "the failed block is read again, not served";
    EXPECT_EQ(ReadBlock(2, 3), LEX_OK);
    EXPECT_EQ(Slots()[0], 2);
}

TEST_F(BlockCacheTest, ABlockMendedOnDiskIsReadFromTheFileAgain) {
    const DictionaryHeader h = HeaderOf(m_file);
    const uint32_t count = (h.logicalEnd - m_base + 31) / 32;
    // Gives the file offset of a block's stored bytes: the table's end plus the stored sizes of
    // all earlier blocks.
    auto storedStart = [&](uint32_t block) {
        uint64_t start = m_base + 4 * count;
        for (uint32_t b = 0; b < block; ++b) start += ReadU32LE(m_file.data() + m_base + 4 * b);
        return start;
    };
    // The damage lives in the file-system wrapper rather than in the file, so the same block can
    // first read damaged and then, after Mend, read correctly. A second read that succeeds shows
    // the failure was neither cached nor remembered.
    const struct {
        const char* how;
        std::vector<uint32_t> before;  // blocks read first
        uint32_t damaged;
    } cases[] = {
        {"read alone", {}, 3},
        {"read ahead with the blocks before it", {0, 1, 2, 3}, 5},
    };
    for (const auto& c : cases) {
        // Each case reopens the intact file and closes it at the end, so the cases share no cache
        // state.
        ASSERT_EQ(m_engine.Open(m_path.c_str(), ACCESS_READ), LEX_OK);
        // As in the previous test, two bytes are damaged, starting 2 bytes into the block's stored
        // stream.
        m_files.Damage(storedStart(c.damaged) + 2, storedStart(c.damaged) + 4);
        for (uint32_t b : c.before) ASSERT_EQ(ReadBlock(b, 1), LEX_OK) << c.how;
        EXPECT_EQ(ReadBlock(c.damaged, 2), LEX_E_INVALIDFILE) << c.how;
        m_files.Mend();
        EXPECT_EQ(ReadBlock(c.damaged, 3), LEX_OK) << c.how << ": the mended bytes are read";
        // The following block also reads after the mend.
        EXPECT_EQ(ReadBlock(c.damaged + 1, 4), LEX_OK) << c.how;
        m_engine.Close();
    }
}

// Engines of one process each read through the file system they were made
// with, and only through it: a double given to one sees none of another's
// reads, and an engine made after it still reads the system's files.
TEST(GeneralLookup, EachEngineReadsThroughItsOwnFileSystem) {
    // The engine "watched" reads through the counting file system, and "other" uses the default
    // one.
    TempDir dir;
    lexbuild::BuildOptions options;
    options.blockSize = 64;
    std::vector<lexbuild::SourceEntry> entries;
    for (int i = 0; i < 40; ++i) entries.push_back(TextEntry(u"key" + Text(i) + Text(i / 26), u"text"));
    const std::u16string path = WriteDictionary(dir, "d.dic", Compile(entries, options));
    CountingFiles counted;
    CSearchEngineGeneral watched({counted});
    ASSERT_EQ(watched.Open(path.c_str(), ACCESS_READ), LEX_OK);
    CSearchEngineGeneral other;
    ASSERT_EQ(other.Open(path.c_str(), ACCESS_READ), LEX_OK);
    const uint64_t afterOpen = counted.Reads();
    // Open itself reads through the counted system.
    EXPECT_GT(afterOpen, 0u);
    uint32_t index = 0, match = 0;
    for (const lexbuild::SourceEntry& entry : entries) {
        std::u16string key = entry.key;
        ASSERT_EQ(other.Find(key.data(), &index, &match), LEX_OK);
    }
    // Lookups on "other" add no reads to the counter.
    EXPECT_EQ(counted.Reads(), afterOpen);
    for (const lexbuild::SourceEntry& entry : entries) {
        std::u16string key = entry.key;
        ASSERT_EQ(watched.Find(key.data(), &index, &match), LEX_OK);
    }
    // Lookups on "watched" are expected to read at least once more after Open.
    EXPECT_GT(counted.Reads(), afterOpen);
}

TEST(GeneralLookup, ABlockThatInflatesShortIsDamaged) {
    TempDir dir;
    lexbuild::BuildOptions options;
    options.blockSize = 64;
    const std::vector<lexbuild::SourceEntry> entries = {TextEntry(u"one", u"first text"),
                                                        TextEntry(u"two", u"second text")};
    {
        // A stored block one byte short cannot hold its length: Open sees it.
        options.codec = 0;
        // With codec 0 the table gives each stored block's length directly. Taking one from block
        // 0's entry therefore leaves a block that cannot fill its logical size, and Open rejects
        // the file.
        std::vector<uint8_t> file = Compile(entries, options);
        const uint32_t base = static_cast<uint32_t>(HeaderOf(file).ImageBase());
        WriteU32LE(file.data() + base, ReadU32LE(file.data() + base) - 1);
        const std::u16string path = WriteDictionary(dir, "short.dic", file);
        CSearchEngineGeneral engine;
        EXPECT_EQ(engine.Open(path.c_str(), ACCESS_READ), LEX_E_INVALIDFILE);
    }
    // A zlib block is only known to be short once it is inflated: block 0
    // becomes a valid stream of one byte less.
    options.codec = 1;
    std::vector<uint8_t> file = Compile(entries, options);
    const DictionaryHeader header = HeaderOf(file);
    const uint64_t base = header.ImageBase();
    // blocks is the ceiling of the image size over the block size, and block 0's stream starts
    // right after the table of 4 bytes per block.
    const uint64_t blocks = (header.logicalEnd - base + header.blockSize - 1) / header.blockSize;
    const uint64_t start = base + 4 * blocks;
    const uint32_t stored = ReadU32LE(file.data() + base);
    CCompressorZlib zlib;
    // The output buffer allows 1024 bytes beyond blockSize, so a block that inflated too long
    // would show as a count above blockSize.
    std::vector<uint8_t> plain(header.blockSize + 1024);
    uint32_t plainSize = static_cast<uint32_t>(plain.size());
    ASSERT_EQ(zlib.Decompress(file.data() + start, stored, plain.data(), &plainSize), header.blockSize);
    std::vector<uint8_t> shorter(1024);
    uint32_t shorterSize = static_cast<uint32_t>(shorter.size());
    // Recompresses one byte less than a full block, giving a valid zlib stream that inflates
    // short.
    ASSERT_GT(zlib.Compress(plain.data(), header.blockSize - 1, shorter.data(), &shorterSize), 0u);
    shorter.resize(shorterSize);
    // The new stream replaces the old one in place. The table holds sizes rather than offsets, so
    // later blocks are still found once block 0's size is updated. The file length changes, so
    // mainSize is set to it again.
    file.erase(file.begin() + static_cast<ptrdiff_t>(start), file.begin() + static_cast<ptrdiff_t>(start + stored));
    file.insert(file.begin() + static_cast<ptrdiff_t>(start), shorter.begin(), shorter.end());
    WriteU32LE(file.data() + base, shorterSize);
    DictionaryHeader resized = header;
    resized.mainSize = static_cast<uint32_t>(file.size());
    PutHeader(file, resized);
    const std::u16string path = WriteDictionary(dir, "short-zlib.dic", file);
    CSearchEngineGeneral engine;
    // Open accepts the file, and the shortfall appears only when block 0 is inflated by GetKey.
    ASSERT_EQ(engine.Open(path.c_str(), ACCESS_READ), LEX_OK);
    uint32_t size = 0;
    EXPECT_EQ(engine.GetKey(0, nullptr, &size), LEX_E_INVALIDFILE);
}

TEST(GeneralLookup, KeysLongerThanTheHeaderAdmitsAreDamage) {
    TempDir dir;
    lexbuild::BuildOptions options;
    // The keys sort as "a", "longlonglong", "z", so the 12-unit key sits at index 1.
    options.minScanRecords = 1;
    options.bucketSize = 1;
    std::vector<uint8_t> file = Compile({TextEntry(u"a", u"x"), TextEntry(u"longlonglong", u"y"), TextEntry(u"z", u"z")}, options);
    DictionaryHeader header = HeaderOf(file);
    // The limit of 2 is below the 12 units of key 1. Resign keeps the checksum valid, so Open
    // succeeds and the damage appears only when that key is read.
    header.maxKeyLength = 2;
    PutHeader(file, header);
    Resign(file);
    const std::u16string path = WriteDictionary(dir, "long.dic", file);
    CSearchEngineGeneral engine;
    ASSERT_EQ(engine.Open(path.c_str(), ACCESS_READ), LEX_OK);
    uint32_t size = 0;
    EXPECT_EQ(engine.GetKey(1, nullptr, &size), LEX_E_INVALIDFILE);
    std::u16string probe = u"longlonglong";
    uint32_t index = 0, match = 0;
    // Find reaches the same long key and fails the same way.
    EXPECT_EQ(engine.Find(probe.data(), &index, &match), LEX_E_INVALIDFILE);
}

}  // namespace
}  // namespace lexstore::testing
