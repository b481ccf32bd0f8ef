// A host's view of the library: only the three exports and ILexStore.
#include "host/host_fixture.h"
#include "lexbuild/dictionary_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace lexstore::testing {
namespace {

// SetUp already found the plain names through Get; the underscore and @4 spellings, the 32-bit
// cdecl and stdcall decorations, must find nothing.
TEST_F(HostTest, ExportsResolveByPlainName) {
    // Decorated names must not be what the library exports.
    EXPECT_EQ(m_library.Resolve("_Initialize"), nullptr);
    EXPECT_EQ(m_library.Resolve("GetService@4"), nullptr);
}

TEST_F(HostTest, DrivesAStoreThroughTheVirtualTable) {
    // A null out pointer is answered with -2 even before Initialize has been called.
    EXPECT_EQ(getService(nullptr), -2);

    ASSERT_EQ(initialize(), 0);
    ILexStore* store = nullptr;
    ASSERT_EQ(getService(&store), 0);
    ASSERT_NE(store, nullptr);

    // A fresh object holds no dictionary: GetEntryCount and FindWildcard fail with -1, while the
    // reserved slots answer 0 and FreeBuffer accepts null.
    EXPECT_EQ(store->IsOpen(), 0);
    uint32_t value = 0;
    EXPECT_EQ(store->GetEntryCount(&value), -1);
    int32_t count = 0;
    uint32_t indexes[4] = {};
    EXPECT_EQ(store->FindWildcard(AsLex(u"a*"), 0, 1, &count, indexes), -1);
    EXPECT_EQ(store->Reserved1(), 0);
    EXPECT_EQ(store->Reserved2(), 0);
    store->FreeBuffer(nullptr);

    TempDir dir;
    EXPECT_EQ(store->Open(AsLex(dir.PathOf("missing.dic")), LEXSTORE_ACCESS_READ), -1);
    const std::u16string text = dir.WriteFile("plain.txt", "not a dictionary");
    // Open returns 0 for a readable file that is not a dictionary and leaves IsOpen at 0, so a
    // host has to check IsOpen after Open as well.
    EXPECT_EQ(store->Open(AsLex(text), LEXSTORE_ACCESS_READ), 0);
    EXPECT_EQ(store->IsOpen(), 0);
    // Close with nothing open still answers 0.
    EXPECT_EQ(store->Close(), 0);

    // Two Initialize calls need two Uninitialize calls; until the last one
    // the object stays usable.
    ASSERT_EQ(initialize(), 0);
    EXPECT_EQ(uninitialize(), 0);
    EXPECT_EQ(store->IsOpen(), 0);
    EXPECT_EQ(uninitialize(), 0);  // releases every object
    EXPECT_EQ(uninitialize(), 0);  // count already 0: nothing happens
}

// Every slot is called with arguments of distinct values and its answer
// checked, so a slot out of order or an argument passed the wrong way (the
// 32-bit DLL's operations are thiscall) shows as a wrong value.
TEST_F(HostTest, EverySlotAnswersOnACompiledDictionary) {
    // The expected indexes rest on the store's order, which ignores case here: apple 0, Banana 1,
    // band 2, bandana 3, cherry 4.
    const std::vector<std::u16string> keys = {u"apple", u"Banana", u"band", u"bandana", u"cherry"};
    std::vector<lexbuild::SourceEntry> entries;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Entry i holds "entry i" and 3i dots: entry 4 is 7 + 12 = 19 bytes, the largest, and gets
        // tag 0x104.
        const std::string text = "entry " + std::to_string(i) + std::string(i * 3, '.');
        entries.push_back({keys[i], static_cast<uint32_t>(0x100 + i), {text.begin(), text.end()}});
    }
    lexbuild::BuildOptions options;
    // Each header value differs from the others, so a slot that answered another slot's field
    // would fail.
    options.dictionaryId = 0x12345678;
    options.extra = 0x0BADF00D;
    options.userData = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
    options.blockSize = 64;  // several blocks, so the reads go through the cache
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(lexbuild::BuildDictionary(entries, options, &file, &error)) << error;
    TempDir dir;
    const std::u16string path = dir.WriteFile("words.dic", std::string(file.begin(), file.end()));

    ASSERT_EQ(initialize(), 0);
    ILexStore* store = nullptr;
    ASSERT_EQ(getService(&store), 0);
    ASSERT_EQ(store->Open(AsLex(path), LEXSTORE_ACCESS_READ), 0);
    ASSERT_EQ(store->IsOpen(), 1);

    const struct {
        const char* slot;
        int32_t (ILexStore::*get)(uint32_t*);
        uint32_t expected;
    } information[] = {
        {"GetUserDataSize", &ILexStore::GetUserDataSize, 5},
        {"GetMaxEntrySize", &ILexStore::GetMaxEntrySize, 7 + 4 * 3},
        {"GetMaxKeyLength", &ILexStore::GetMaxKeyLength, 7},
        {"GetEntryCount", &ILexStore::GetEntryCount, 5},
        {"GetExtra", &ILexStore::GetExtra, 0x0BADF00D},
        {"GetCollationMode", &ILexStore::GetCollationMode, 0},
        {"GetVersion", &ILexStore::GetVersion, 1 | (2u << 16)},
        {"GetStoreId", &ILexStore::GetStoreId, 0x12345678},
    };
    // All eight getters share one signature, so each is called through a member pointer; a slot
    // out of place returns the value of another row.
    for (const auto& row : information) {
        // The seed catches a slot that returns 0 without writing, as no expected value equals it.
        uint32_t value = 0xFFFFFFFF;
        EXPECT_EQ((store->*row.get)(&value), 0) << row.slot;
        EXPECT_EQ(value, row.expected) << row.slot;
    }

    void* userData = nullptr;
    ASSERT_EQ(store->GetUserData(&userData), 0);
    ASSERT_NE(userData, nullptr);
    EXPECT_EQ(std::memcmp(userData, options.userData.data(), options.userData.size()), 0);
    // User data, keys and entries are buffers the store hands out, and each goes back through
    // FreeBuffer.
    store->FreeBuffer(userData);

    const struct {
        std::u16string probe;
        uint32_t index;
        uint32_t match;
    } finds[] = {
        {u"band", 2, LEXSTORE_MATCH_EXACT},
        {u"BANANA", 1, LEXSTORE_MATCH_IGNORING_CASE},
        {u"cherries", 4, LEXSTORE_MATCH_NEAREST},
    };
    // cherries sorts between bandana and cherry, so the nearest match is 4, the entry it would
    // stand before; BANANA has no exact key and meets Banana ignoring case.
    for (const auto& row : finds) {
        // Find takes a writable key, so each probe is copied before the call.
        std::u16string key = row.probe;
        uint32_t index = 99;
        uint32_t match = 99;
        EXPECT_EQ(store->Find(reinterpret_cast<lex_char*>(key.data()), &index, &match), 0);
        EXPECT_EQ(index, row.index) << std::string(row.probe.begin(), row.probe.end());
        EXPECT_EQ(match, row.match) << std::string(row.probe.begin(), row.probe.end());
    }

    lex_char* key = nullptr;
    ASSERT_EQ(store->GetKey(3, &key), 0);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(key)), u"bandana");
    store->FreeBuffer(key);

    uint32_t tag = 0;
    uint32_t total = 0;
    void* entry = nullptr;
    const uint32_t headRoom = 3;
    const uint32_t tailRoom = 11;
    // The buffer holds head room, the content, then tail room: for entry 4, total is 3 + 19 + 11 =
    // 33 and the content starts at offset 3.
    ASSERT_EQ(store->GetEntry(4, &tag, &total, headRoom, tailRoom, &entry), 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(tag, 0x104u);
    EXPECT_EQ(total, entries[4].content.size() + headRoom + tailRoom);
    EXPECT_EQ(std::memcmp(static_cast<const unsigned char*>(entry) + headRoom,
                          entries[4].content.data(), entries[4].content.size()),
              0);
    store->FreeBuffer(entry);

    using ListCall = std::function<int32_t(int32_t*, uint32_t*)>;
    // Backwards neighbours also come back in ascending order: before index 2 lie 0 and 1.
    const struct {
        const char* slot;
        ListCall call;
        std::vector<uint32_t> expected;
    } lists[] = {
        {"GetNeighbours forwards",
         [&](int32_t* count, uint32_t* indexes) { return store->GetNeighbours(2, 1, count, indexes); },
         {3, 4}},
        {"GetNeighbours backwards",
         [&](int32_t* count, uint32_t* indexes) { return store->GetNeighbours(2, -1, count, indexes); },
         {0, 1}},
        {"FindWildcard",
         [&](int32_t* count, uint32_t* indexes) {
             // BAN* matches Banana, band and bandana without regard to case.
             return store->FindWildcard(AsLex(u"BAN*"), 0, 1, count, indexes);
         },
         {1, 2, 3}},
        {"FindSimilar",
         [&](int32_t* count, uint32_t* indexes) {
             // bandanna is bandana with one letter more.
             return store->FindSimilar(AsLex(u"bandanna"), 0, 1, count, indexes);
         },
         {3}},
    };
    for (const auto& row : lists) {
        // A page larger than the answer: the count that comes back is the answer's.
        int32_t count = 8;
        // Unwritten places keep 0xFFFFFFFF, and resizing to the returned count drops them before
        // the comparison.
        std::vector<uint32_t> indexes(8, 0xFFFFFFFF);
        EXPECT_EQ(row.call(&count, indexes.data()), 0) << row.slot;
        ASSERT_GE(count, 0) << row.slot;
        indexes.resize(static_cast<size_t>(count));
        EXPECT_EQ(indexes, row.expected) << row.slot;
    }

    // With a dictionary open the reserved slots still answer 0.
    EXPECT_EQ(store->Reserved1(), 0);
    EXPECT_EQ(store->Reserved2(), 0);
    EXPECT_EQ(store->Close(), 0);
    EXPECT_EQ(store->IsOpen(), 0);
    // Balances the Initialize above.
    EXPECT_EQ(uninitialize(), 0);
}

// GetService works with the count at 0, and Uninitialize at 0 then leaves the object alone.
TEST_F(HostTest, ObjectsCanBeMadeWithoutInitialize) {
    ILexStore* store = nullptr;
    ASSERT_EQ(getService(&store), 0);
    EXPECT_EQ(store->IsOpen(), 0);
    EXPECT_EQ(uninitialize(), 0);  // count 0: the object survives
    EXPECT_EQ(store->IsOpen(), 0);
    ASSERT_EQ(initialize(), 0);
    EXPECT_EQ(uninitialize(), 0);
}

}  // namespace
}  // namespace lexstore::testing
