// Every slot of the binary interface over dictionaries that the compiler
// never writes: the independent writer's empty records, records that end the
// data area, odd block sizes, one-key buckets, reversed areas, user data of
// zero bytes, and IP-address entries of every text form. The expected
// answers come from the writer's input, never from the library.
#include "host/host_fixture.h"
#include "support/temp_dir.h"
#include "writers/dictionary_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace lexstore::testing {
namespace {

using writers::DictionaryEntry;
using writers::IpEntryText;

// For failure messages only: code units at or above 0x80 print as '?'.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '?';
    return out;
}

// Every test starts with the count raised and a store in m_store; TearDown closes it and lowers
// the count again.
class IndependentFilesTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_EQ(initialize(), 0);
        ASSERT_EQ(getService(&m_store), 0);
    }
    void TearDown() override {
        if (m_store != nullptr) m_store->Close();
        uninitialize();
    }

    // Each call writes the bytes under the same name unless told otherwise, so the previous
    // dictionary must be closed before the next one overwrites it.
    void OpenFile(const std::vector<uint8_t>& file, const char* name = "sample.dic") {
        m_path = m_dir.WriteFile(name, std::string(file.begin(), file.end()));
        ASSERT_EQ(m_store->Open(AsLex(m_path), LEXSTORE_ACCESS_READ), 0);
        ASSERT_EQ(m_store->IsOpen(), 1);
    }

    // The entry through GetEntry with room before and after it; its bytes
    // without the room, or an empty optional-like flag when the slot fails.
    struct Read {
        int32_t result = 0;
        uint32_t tag = 0;
        uint32_t total = 0;
        std::vector<uint8_t> bytes;
    };
    // With the default room of 4 before and 2 after, a successful read has a total equal to the
    // content size plus 6, and the bytes kept are those between the two rooms.
    Read ReadEntry(uint32_t index, uint32_t headRoom = 4, uint32_t tailRoom = 2) {
        Read read;
        void* out = nullptr;
        read.result = m_store->GetEntry(index, &read.tag, &read.total, headRoom, tailRoom, &out);
        if (read.result == 0 && out != nullptr) {
            const auto* bytes = static_cast<const uint8_t*>(out);
            // total counts both rooms, so the content ends tailRoom bytes before it.
            read.bytes.assign(bytes + headRoom, bytes + read.total - tailRoom);
            m_store->FreeBuffer(out);
        } else if (read.result == 0) {
            ADD_FAILURE() << "success without a buffer for entry " << index;
        }
        return read;
    }

    // The UTF-16 text at the start of an entry's bytes, up to its first 0 unit.
    static std::u16string TextOf(const std::vector<uint8_t>& bytes) {
        std::u16string text;
        // Units are read little-endian, two bytes each; an odd last byte is ignored, and text
        // after the first 0 unit does not count.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
            if (unit == 0) break;
            text += unit;
        }
        return text;
    }

    // Starts with count at the capacity and every place at 0xFFFFFFFF; the clamp keeps a negative
    // or oversized count from resizing past the buffer.
    std::vector<uint32_t> List(const std::function<int32_t(int32_t*, uint32_t*)>& call, int32_t capacity = 16) {
        std::vector<uint32_t> indexes(static_cast<size_t>(capacity), 0xFFFFFFFF);
        int32_t count = capacity;
        EXPECT_EQ(call(&count, indexes.data()), 0);
        indexes.resize(static_cast<size_t>(std::clamp(count, 0, capacity)));
        return indexes;
    }

    TempDir m_dir;
    std::u16string m_path;
    ILexStore* m_store = nullptr;
};

constexpr uint32_t kExact = LEXSTORE_MATCH_EXACT;
constexpr uint32_t kCase = LEXSTORE_MATCH_IGNORING_CASE;
constexpr uint32_t kNearest = LEXSTORE_MATCH_NEAREST;

// The same sample entries are written in every sample layout and must answer alike; by the finds
// below they are numbered Apple, apple, b, band, a bandana differing in case, cherry, Ärger, then
// the key of two CJK characters.
TEST_F(IndependentFilesTest, EverySlotAnswersOnEveryLayout) {
    const std::vector<DictionaryEntry> entries = writers::SampleEntries();
    const auto count = static_cast<uint32_t>(entries.size());

    // Nearest answers the first entry not before the probe: ban lies between b and band, so 3;
    // bandanas comes after index 4, so 5; the empty probe gets 0. A probe past every key, U+FFFF,
    // gets the last index, not the count. APPLE meets both case twins and gets the first, 0.
    const struct {
        std::u16string probe;
        uint32_t index;
        uint32_t match;
    } finds[] = {
        {u"Apple", 0, kExact},          {u"apple", 1, kExact},
        {u"APPLE", 0, kCase},           {u"b", 2, kExact},
        {u"band", 3, kExact},           {u"BANDANA", 4, kCase},
        {u"cherry", 5, kExact},         {u"\u00C4rger", 6, kExact},
        {u"\u5355\u8BCD", 7, kExact},   {u"ban", 3, kNearest},
        {u"bandanas", 5, kNearest},     {u"", 0, kNearest},
        // Only A-Z fold: a small a-umlaut is another letter than the capital.
        {u"\u00E4rger", 7, kNearest},   {u"\uFFFF", count - 1, kNearest},
    };

    using Call = std::function<int32_t(ILexStore*, int32_t*, uint32_t*)>;
    // Only the apple row breaks ascending order: similar search lists the exact key 1 before its
    // case twin 0. B* ignores case and takes b, band and the bandana twin, and ? matches the
    // one-letter key b.
    const struct {
        const char* call;
        Call run;
        std::vector<uint32_t> expected;
    } lists[] = {
        {"neighbours after 3", [](ILexStore* s, int32_t* n, uint32_t* x) { return s->GetNeighbours(3, 1, n, x); },
         {4, 5, 6, 7}},
        {"neighbours before 3", [](ILexStore* s, int32_t* n, uint32_t* x) { return s->GetNeighbours(3, -1, n, x); },
         {0, 1, 2}},
        {"neighbours after the last", [](ILexStore* s, int32_t* n, uint32_t* x) { return s->GetNeighbours(7, 1, n, x); },
         {}},
        {"wildcard B*", [](ILexStore* s, int32_t* n, uint32_t* x) { return s->FindWildcard(AsLex(u"B*"), 0, 1, n, x); },
         {2, 3, 4}},
        {"wildcard *a", [](ILexStore* s, int32_t* n, uint32_t* x) { return s->FindWildcard(AsLex(u"*a"), 0, 1, n, x); },
         {4}},
        {"wildcard ?", [](ILexStore* s, int32_t* n, uint32_t* x) { return s->FindWildcard(AsLex(u"?"), 0, 1, n, x); },
         {2}},
        {"wildcard * backwards", [](ILexStore* s, int32_t* n, uint32_t* x) { return s->FindWildcard(AsLex(u"*"), 7, -1, n, x); },
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"similar to a case twin", [](ILexStore* s, int32_t* n, uint32_t* x) { return s->FindSimilar(AsLex(u"apple"), 0, 1, n, x); },
         {1, 0}},
        {"similar by one deletion", [](ILexStore* s, int32_t* n, uint32_t* x) { return s->FindSimilar(AsLex(u"bandanna"), 0, 1, n, x); },
         {4}},
        {"similar by one substitution", [](ILexStore* s, int32_t* n, uint32_t* x) { return s->FindSimilar(AsLex(u"chorry"), 0, 1, n, x); },
         {5}},
    };

    for (const writers::NamedLayout& sample : writers::SampleLayouts()) {
        SCOPED_TRACE(sample.name);
        const writers::DictionaryLayout& layout = sample.layout;
        OpenFile(writers::WriteDictionary(entries, layout));

        uint32_t largest = 0;
        // The maximum entry size is the longest content the writer was given.
        for (const DictionaryEntry& entry : entries) largest = std::max<uint32_t>(largest, entry.content.size());
        const struct {
            const char* slot;
            int32_t (ILexStore::*get)(uint32_t*);
            uint32_t expected;
        } information[] = {
            {"GetUserDataSize", &ILexStore::GetUserDataSize, static_cast<uint32_t>(layout.userData.size())},
            {"GetMaxEntrySize", &ILexStore::GetMaxEntrySize, largest},
            {"GetMaxKeyLength", &ILexStore::GetMaxKeyLength, 7},
            {"GetEntryCount", &ILexStore::GetEntryCount, count},
            {"GetExtra", &ILexStore::GetExtra, layout.extra},
            {"GetCollationMode", &ILexStore::GetCollationMode, layout.collationMode},
            {"GetVersion", &ILexStore::GetVersion, 1 | 2u << 16},
            {"GetStoreId", &ILexStore::GetStoreId, layout.dictionaryId},
        };
        for (const auto& row : information) {
            // The seed exposes a getter that reports success without writing.
            uint32_t value = 0xFFFFFFFF;
            EXPECT_EQ((m_store->*row.get)(&value), 0) << row.slot;
            EXPECT_EQ(value, row.expected) << row.slot;
        }

        void* userData = nullptr;
        EXPECT_EQ(m_store->GetUserData(&userData), 0);
        // With no user data the call still succeeds and hands out no buffer.
        if (layout.userData.empty()) {
            EXPECT_EQ(userData, nullptr) << "no user data, no buffer";
        } else if (userData != nullptr) {
            EXPECT_EQ(std::memcmp(userData, layout.userData.data(), layout.userData.size()), 0);
            m_store->FreeBuffer(userData);
        } else {
            ADD_FAILURE() << "no user data buffer";
        }

        // Every key and entry must come back as written, whatever the block size or area order of
        // the layout.
        for (uint32_t i = 0; i < count; ++i) {
            lex_char* key = nullptr;
            ASSERT_EQ(m_store->GetKey(i, &key), 0) << "key " << i;
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(key)), entries[i].key) << "key " << i;
            m_store->FreeBuffer(key);

            const Read read = ReadEntry(i);
            EXPECT_EQ(read.result, 0) << "entry " << i;
            EXPECT_EQ(read.tag, entries[i].tag) << "entry " << i;
            EXPECT_EQ(read.total, entries[i].content.size() + 6) << "entry " << i;
            EXPECT_EQ(read.bytes, entries[i].content) << "entry " << i;
        }
        lex_char* key = nullptr;
        // One past the last index is refused with a code of each slot's own: -1 from GetKey, -2
        // from GetEntry.
        EXPECT_EQ(m_store->GetKey(count, &key), -1);
        EXPECT_EQ(ReadEntry(count).result, -2);
        uint32_t total = 0;
        // With null tag and out pointers GetEntry fails with -3 but still reports total, here the
        // room alone, since entry 1 is empty.
        EXPECT_EQ(m_store->GetEntry(1, nullptr, &total, 4, 2, nullptr), -3);
        EXPECT_EQ(total, 6u) << "an empty entry's total is its room";

        for (const auto& row : finds) {
            // Find may write into its key, so each probe is a copy.
            std::u16string probe = row.probe;
            uint32_t index = 99, match = 99;
            EXPECT_EQ(m_store->Find(AsLex(probe), &index, &match), 0) << Narrow(row.probe);
            EXPECT_EQ(index, row.index) << Narrow(row.probe);
            EXPECT_EQ(match, row.match) << Narrow(row.probe);
        }
        for (const auto& row : lists) {
            EXPECT_EQ(List([&](int32_t* n, uint32_t* x) { return row.run(m_store, n, x); }), row.expected) << row.call;
        }

        // Closing here lets the next layout's OpenFile overwrite sample.dic.
        EXPECT_EQ(m_store->Close(), 0);
        EXPECT_EQ(m_store->IsOpen(), 0);
    }
}

// What each form of IP entry text becomes once the address of the last
// lookup is written into its placeholders: both elements when the address
// fits, the word element alone when the base form differs in length or the
// second growth leaves no room, neither when there is no word element or it
// is longer than 11 units. The host gets every entry either way.
TEST_F(IndependentFilesTest, IpEntriesOfEveryTextFormAreHandedOut) {
    // Each sample range carries one text form; the table below lists, for each form, the entry
    // text before any lookup, after looking up lan and after looking up near.
    const std::vector<writers::SampleRange> samples = writers::SampleRanges();
    std::vector<writers::IpRangeEntry> ranges;
    for (const auto& sample : samples) ranges.push_back(sample.range);

    const std::u16string dotted = u"000.000.000.000";
    const std::u16string none = u"255.255.255.255";  // no lookup yet
    const std::u16string lan = u"192.168.100.200";   // 15 units, as long as it gets
    // near is 8 units long.
    const std::u16string near = u"10.0.2.9";
    struct Expected {
        const char* form;
        std::u16string beforeLookup, afterLan, afterNear;
    };
    // both puts the same text in the two elements.
    auto both = [](const std::u16string& a, const std::u16string& rest) { return IpEntryText(a, a, rest); };
    // For the 1-unit form, a lookup of near fills both elements, but after lan the first element
    // holds lan while the second keeps x; the 12-unit and 15-unit forms read the same in all three
    // columns.
    const Expected expected[] = {
        {"15-unit placeholders", both(dotted, u" reserved"), both(dotted, u" reserved"), both(dotted, u" reserved")},
        {"no word element", u"private network", u"private network", u"private network"},
        {"1-unit placeholders", IpEntryText(none, u"x", u" one"), IpEntryText(lan, u"x", u" one"), both(near, u" one")},
        {"2-unit placeholders", IpEntryText(none, u"ip", u" two"), IpEntryText(lan, u"ip", u" two"), both(near, u" two")},
        {"11-unit placeholders", both(none, u""), both(lan, u""), both(near, u"")},
        {"12-unit placeholders", both(u"twelve units", u"!"), both(u"twelve units", u"!"),
         both(u"twelve units", u"!")},
        {"placeholders of 3 and 5 units", IpEntryText(none, u"abcde", u""), IpEntryText(lan, u"abcde", u""),
         IpEntryText(near, u"abcde", u"")},
        {"decimal start, no terminator", both(none, u" open"), both(lan, u" open"), both(near, u" open")},
        {"no text", u"", u"", u""},
        {"decimal start", both(none, u" lan"), both(lan, u" lan"), both(near, u" lan")},
    };
    // One expected row per sample, in the same order.
    ASSERT_EQ(std::size(expected), samples.size());

    // Entries are numbered in the order of their decimal keys.
    std::vector<std::u16string> keys;
    // Entries are found by their decimal start key: stable_sort with KeyBefore gives the store's
    // numbering, and indexOf maps a sample back to its index.
    for (const auto& range : ranges) keys.push_back(writers::DecimalKey(range.start));
    std::vector<std::u16string> sorted = keys;
    std::stable_sort(sorted.begin(), sorted.end(), writers::KeyBefore);
    auto indexOf = [&](size_t sample) {
        return static_cast<uint32_t>(std::find(sorted.begin(), sorted.end(), keys[sample]) - sorted.begin());
    };

    for (const writers::NamedLayout& sample : writers::SampleLayouts()) {
        SCOPED_TRACE(sample.name);
        OpenFile(writers::WriteIpDictionary(ranges, sample.layout), "ranges.dip");
        uint32_t value = 0;
        EXPECT_EQ(m_store->GetVersion(&value), 0);
        // IP dictionaries report version 0x101, not the word dictionaries' 1 | 2 << 16.
        EXPECT_EQ(value, 0x101u);
        EXPECT_EQ(m_store->GetEntryCount(&value), 0);
        EXPECT_EQ(value, ranges.size());
        for (uint32_t i = 0; i < sorted.size(); ++i) {
            lex_char* key = nullptr;
            ASSERT_EQ(m_store->GetKey(i, &key), 0);
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(key)), sorted[i]);
            m_store->FreeBuffer(key);
        }

        auto checkAll = [&](const char* when, std::u16string Expected::*text) {
            for (size_t s = 0; s < samples.size(); ++s) {
                // Room of 3 and 5; total still exceeds the stored content by 32 bytes beyond those
                // 8.
                const Read read = ReadEntry(indexOf(s), 3, 5);
                EXPECT_EQ(read.result, 0) << samples[s].form << ", " << when;
                EXPECT_EQ(read.tag, samples[s].range.tag) << samples[s].form << ", " << when;
                EXPECT_EQ(read.total, samples[s].range.content.size() + 32 + 8) << samples[s].form << ", " << when;
                // Only the text up to its first 0 unit is compared.
                EXPECT_EQ(TextOf(read.bytes), expected[s].*text) << samples[s].form << ", " << when;
            }
        };
        checkAll("before a lookup", &Expected::beforeLookup);

        // lan falls in the last sample's range, and near in that of sample 3, the 2-unit form.
        const struct {
            std::u16string query;
            size_t range;  // sample whose range holds the address
            std::u16string Expected::*text;
        } lookups[] = {
            {lan, samples.size() - 1, &Expected::afterLan},
            {near, 3, &Expected::afterNear},
        };
        for (const auto& lookup : lookups) {
            std::u16string key = lookup.query;
            // Sixteen units leave room for a 15-unit start key and its 0 when Find writes the
            // range's start back.
            key.resize(16, u'\0');
            uint32_t index = 99, match = 99;
            ASSERT_EQ(m_store->Find(AsLex(key), &index, &match), 0);
            EXPECT_EQ(index, indexOf(lookup.range));
            EXPECT_EQ(match, kExact);
            EXPECT_EQ(std::u16string(key.c_str()), keys[lookup.range]) << "the key becomes the range's start";
            // Every entry is read again after each lookup, since the texts follow the last address
            // looked up, not only the entry it found.
            checkAll(Narrow(lookup.query).c_str(), lookup.text);
        }

        // The wildcard * lists every range.
        EXPECT_EQ(List([&](int32_t* n, uint32_t* x) { return m_store->FindWildcard(AsLex(u"*"), 0, 1, n, x); }).size(),
                  ranges.size());
        int32_t n = 4;
        uint32_t x[4];
        EXPECT_EQ(m_store->FindSimilar(AsLex(u"10"), 0, 1, &n, x), -1) << "IP dictionaries take no similar search";
        EXPECT_EQ(m_store->Close(), 0);
    }
}

// A dictionary damaged on disk while the host has it open, then written back
// as it was: the reads that failed succeed again, with no reopening.
TEST_F(IndependentFilesTest, EntriesReadAgainOnceTheFileIsMended) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows lets no one write a dictionary that the library has open";
#else
    writers::DictionaryLayout layout;
    // A 16-byte block size spreads the entries over many blocks.
    layout.blockSize = 16;
    const std::vector<DictionaryEntry> entries = writers::SampleEntries();
    const std::vector<uint8_t> file = writers::WriteDictionary(entries, layout);
    OpenFile(file);
    // For an odd size of 101 bytes, this starts at 51 and flips the last 50.
    const size_t blocksFrom = file.size() - file.size() / 2;  // the stored blocks' second half

    auto rewrite = [&](const std::vector<uint8_t>& bytes) {
        // Opened for reading and writing, the stream does not truncate: the bytes are written over
        // the file in place while the store keeps it open.
        std::fstream out(std::filesystem::path(m_path), std::ios::in | std::ios::out | std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    };
    std::vector<uint8_t> damaged = file;
    // XOR with 0x5A changes every byte of that half, and writing file back restores each one.
    for (size_t i = blocksFrom; i < damaged.size(); ++i) damaged[i] ^= 0x5A;
    rewrite(damaged);
    std::vector<uint32_t> failed;
    for (uint32_t i = 0; i < entries.size(); ++i) {
        if (ReadEntry(i).result != 0) failed.push_back(i);
    }
    // Without a failing entry, the mending check below would prove nothing.
    ASSERT_FALSE(failed.empty()) << "the damage reaches no entry";

    rewrite(file);
    // Only the entries that failed are read again, through the same open store, and each must now
    // match its content.
    for (uint32_t i : failed) {
        const Read read = ReadEntry(i);
        EXPECT_EQ(read.result, 0) << "entry " << i;
        EXPECT_EQ(read.bytes, entries[i].content) << "entry " << i;
    }
#endif
}

}  // namespace
}  // namespace lexstore::testing
