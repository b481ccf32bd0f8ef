// Lookups, editing and flushing of updatable stores.
#include "platform/platform.h"
#include "support/crash_file_system.h"
#include "support/temp_dir.h"
#include "update/index_format.h"
#include "update/search_engine_update.h"
#include "update/tests/store_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace lexstore::testing {
namespace {

using Found = std::pair<LexResult, std::pair<uint32_t, uint32_t>>;
// Tests an updatable key store through the Store fixture, which opens a data file and wraps an
// engine reached with operator->. Each test builds a store in a temporary directory, edits it with
// adds, deletes, replaces and user data, and checks lookups, neighbour walks and reads before a
// flush, after it and after reopening. Flush tests parse the written index file directly, and
// crash tests fail each write of a flush in turn and reopen the store. Hit builds the expected
// Find answer: an OK status paired with the record index and the kind of match.
Found Hit(uint32_t index, uint32_t match) { return {LEX_OK, {index, match}}; }

TEST(UpdateEdit, AddsFindsAndRefusesIdenticalKeys) {
    TempDir dir;
    Store store(dir.PathOf("s.dat"));
    ASSERT_EQ(store.OpenResult(), LEX_OK);
    // An empty store finds nothing, so the first add gets index 0 and the next gets index 1.
    EXPECT_EQ(store.Find(u"word").first, LEX_E_NOTFOUND);
    EXPECT_EQ(store.Add(u"word", "first", 7), 0u);
    EXPECT_EQ(store.Add(u"Word", "second"), 1u);  // differs only in case: a separate entry
    uint32_t index = 0;
    // Only an identical key is refused; "Word" was accepted above because it differs in case.
    EXPECT_EQ(store->AddEntry(u"word", &index, "x", 1, 0), LEX_E_DUPLICATE);
    EXPECT_EQ(store.Find(u"word"), Hit(0, MatchExact));
    EXPECT_EQ(store.Find(u"Word"), Hit(1, MatchExact));
    // No record holds "WORD" exactly, so Find falls back to the first record equal when case is
    // ignored, which is index 0.
    EXPECT_EQ(store.Find(u"WORD"), Hit(0, MatchIgnoringCase));
    uint32_t tag = 0;
    EXPECT_EQ(store.Data(0, &tag), "first");
    EXPECT_EQ(tag, 7u);
    EXPECT_EQ(store.Key(1), u"Word");

    // 256 units is one past the accepted length: both add and find reject it, while 255 units is
    // stored below as index 2.
    const std::u16string tooLong(256, u'k');
    EXPECT_EQ(store->AddEntry(tooLong.c_str(), &index, "x", 1, 0), LEX_E_INVALIDARG);
    EXPECT_EQ(store.Find(tooLong).first, LEX_E_INVALIDARG);
    EXPECT_EQ(store.Add(std::u16string(255, u'k'), "longest"), 2u);

    char16_t exact[5];
    uint32_t size = 8;
    // The size is in bytes: "word" plus its terminator is 5 char16_t, or 10 bytes, so 8 is refused
    // and 10 succeeds.
    EXPECT_EQ(store->GetKey(0, exact, &size), LEX_E_BUFFERTOOSMALL);
    size = 10;
    EXPECT_EQ(store->GetKey(0, exact, &size), LEX_OK);
    EXPECT_EQ(std::u16string(exact), u"word");
    // Only indexes 0 to 2 exist, so 3 is a bad index even before the null buffer is used.
    EXPECT_EQ(store->GetKey(3, nullptr, &size), LEX_E_BADINDEX);
}

TEST(UpdateEdit, LoadedAndAddedRecordsAnswerFindAsDocumented) {
    TempDir dir;
    const std::u16string path = dir.PathOf("s.dat");
    {
        Store store(path);
        // The three keys are already in key order, so after the flush and reopen they keep indexes
        // 0, 1 and 2.
        for (const char16_t* key : {u"apple", u"banana", u"cherry"}) store.Add(key, "loaded");
        ASSERT_EQ(store->Flush(), LEX_OK);
    }
    Store store(path);
    ASSERT_EQ(store.OpenResult(), LEX_OK);
    EXPECT_EQ(store.Key(0), u"apple");
    EXPECT_EQ(store.Find(u"Banana"), Hit(1, MatchIgnoringCase));
    // "b" matches no key, so Find returns the first loaded key after it, banana at index 1, as the
    // nearest match.
    EXPECT_EQ(store.Find(u"b"), Hit(1, MatchNearest));
    const uint32_t added = store.Add(u"BANANA", "added");
    EXPECT_EQ(added, 3u);
    // Added records are looked at first for equal keys.
    EXPECT_EQ(store.Find(u"Banana"), Hit(added, MatchIgnoringCase));
    // An exact match wins over the case-only match of the added "BANANA".
    EXPECT_EQ(store.Find(u"banana"), Hit(1, MatchExact));
    // After every loaded key: not found, whatever was added after it.
    store.Add(u"zebra", "added");
    // "yak" sorts after every loaded key, so the loaded scan ends with no nearest record, and the
    // added "zebra" is not offered in its place.
    EXPECT_EQ(store.Find(u"yak").first, LEX_E_NOTFOUND);
    EXPECT_EQ(store.Find(u"zebra"), Hit(4, MatchExact));
}

TEST(UpdateEdit, DeletedRecordsKeepTheirIndexButVanish) {
    TempDir dir;
    Store store(dir.PathOf("s.dat"));
    // Keys run from "keya" to "keyl", so index 8 is "keyi".
    for (int i = 0; i < 12; ++i) store.Add(u"key" + std::u16string(1, char16_t(u'a' + i)), "d");
    ASSERT_EQ(store->DeleteEntry(8), LEX_OK);
    // A second delete of the same index still reports success.
    ASSERT_EQ(store->DeleteEntry(8), LEX_OK) << "deleting twice succeeds";
    EXPECT_EQ(store->DeleteEntry(12), LEX_E_BADINDEX);
    EXPECT_EQ(store.Key(8), u"<none>");
    EXPECT_EQ(store.Data(8), "<none>");
    EXPECT_EQ(store.Find(u"keyi").first, LEX_E_NOTFOUND);
    EXPECT_EQ(store.Find(u"").first, LEX_E_NOTFOUND) << "the empty key of a deleted record matches nothing";
    StoreInfo info {};
    ASSERT_EQ(store->GetInfo(&info), LEX_OK);
    // The deleted record still counts, so the count stays at 12 and later indexes do not shift.
    EXPECT_EQ(info.entryCount, 12u);

    struct Case {
        uint32_t index;
        int32_t direction;
        int32_t count;
        LexResult result;
        std::vector<uint32_t> expected;
    };
    // Each walk skips deleted index 8. From 10 going back 3 it passes 9, skips 8, then takes 7 and
    // 6, and these come back in ascending order. From 7 going forward 2 it gives 9 and 10. The
    // walk returns nothing from the last index forward or from 0 backward, and a deleted record
    // can still be a starting point. A count of 0 or a direction of 0 is an invalid argument, and
    // 12 is out of range.
    const Case cases[] = {
        {10, -1, 3, LEX_OK, {6, 7, 9}}, {7, 1, 2, LEX_OK, {9, 10}}, {11, 1, 3, LEX_OK, {}},
        {0, -1, 3, LEX_OK, {}},         {8, 1, 1, LEX_OK, {9}},     {2, 1, 0, LEX_E_INVALIDARG, {}},
        {2, 0, 1, LEX_E_INVALIDARG, {}}, {12, 1, 1, LEX_E_BADINDEX, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> indexes(4, 0xDEAD);
        int32_t count = c.count;
        EXPECT_EQ(store->GetNeighbours(c.index, c.direction, &count, indexes.data()), c.result) << c.index;
        // On an error the buffer contents are not checked, because the returned count means
        // nothing then.
        if (c.result != LEX_OK) continue;
        // The count is in and out: it is the room going in and the number written coming out, so
        // the vector is cut to that number.
        indexes.resize(static_cast<size_t>(count));
        EXPECT_EQ(indexes, c.expected) << c.index << " " << c.direction;
    }
}

TEST(UpdateEdit, ReplaceAppendsNewDataAndKeepsTheOld) {
    TempDir dir;
    Store store(dir.PathOf("s.dat"));
    store.Add(u"word", "old data");
    ASSERT_EQ(store->ReplaceEntry(0, "new", 3, 9), LEX_OK);
    uint32_t tag = 0;
    EXPECT_EQ(store.Data(0, &tag), "new");
    EXPECT_EQ(tag, 9u);
    const std::vector<uint8_t> data = ReadAll(dir.Path() / "s.dat");
    // The data file now holds the old bytes followed by the new ones, so a replace appends and
    // leaves the old data in place.
    EXPECT_EQ(std::string(data.begin(), data.end()), "old datanew");
    EXPECT_EQ(store->ReplaceEntry(1, "x", 1, 0), LEX_E_BADINDEX);
}

// Whatever the sizes, small, empty or of megabytes, and however often an
// entry is replaced before the flush, every entry reads back its own data
// before the flush, after it and after the store is opened again.
TEST(UpdateEdit, EntryDataReadsBackBeforeAndAfterItReachesTheFile) {
    // The sizes around 1 MiB test both sides of that boundary: one byte over, exactly at it, and
    // just under it.
    constexpr uint32_t kLimit = 1u << 20;
    struct Case {
        const char* name;
        std::vector<uint32_t> sizes;
    };
    const Case cases[] = {
        {"small and empty", {0, 1, 5, 100, 0}},
        {"many pieces", std::vector<uint32_t>(40, 64 * 1024)},
        {"about a megabyte among small ones", {10, kLimit + 1, 20, kLimit, 30, kLimit - 29}},
    };
    auto bytes = [](size_t seed, uint32_t size) {
        std::string data(size, '\0');
        // Each entry's bytes depend on its seed, so data read from the wrong entry or the wrong
        // offset would not match.
        for (uint32_t j = 0; j < size; ++j) data[j] = static_cast<char>((seed * 31 + j) % 251);
        return data;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::u16string path = dir.PathOf("s.dat");
        Content expected;
        {
            Store store(path);
            for (size_t i = 0; i < c.sizes.size(); ++i) {
                // Keys are "key" plus one character from 'A' upward; with 40 entries this runs
                // past 'Z' into other characters.
                const std::u16string key = u"key" + std::u16string(1, char16_t(u'A' + i));
                store.Add(key, bytes(i, c.sizes[i]), static_cast<uint32_t>(i));
                expected.entries.emplace_back(key, bytes(i, c.sizes[i]), static_cast<uint32_t>(i));
            }
            // Every other entry gets new data twice; the last data counts.
            for (size_t i = 0; i < c.sizes.size(); i += 2) {
                for (size_t round = 1; round <= 2; ++round) {
                    // A replacement takes the size of the entry at the mirrored position, and its
                    // seed changes with the round. For {0,1,5,100,0}, entry 0 gets size 0, entry 2
                    // gets 5 and entry 4 gets 0, and each round writes different bytes.
                    const std::string data = bytes(100 * round + i, c.sizes[c.sizes.size() - 1 - i]);
                    ASSERT_EQ(store->ReplaceEntry(static_cast<uint32_t>(i), data.data(),
                                                  static_cast<uint32_t>(data.size()), 7),
                              LEX_OK);
                    std::get<1>(expected.entries[i]) = data;
                    std::get<2>(expected.entries[i]) = 7;
                }
            }
            EXPECT_TRUE(store.Read() == expected) << "before the flush";
            ASSERT_EQ(store->Flush(), LEX_OK);
            EXPECT_TRUE(store.Read() == expected) << "after the flush";
        }
        Store reopened(path, ACCESS_READ);
        ASSERT_EQ(reopened.OpenResult(), LEX_OK);
        Content now = reopened.Read();
        // After reopening, the records are in key order rather than insertion order, so both sides
        // are sorted before they are compared.
        std::sort(now.entries.begin(), now.entries.end());
        std::sort(expected.entries.begin(), expected.entries.end());
        EXPECT_TRUE(now == expected) << "after opening again";
    }
}

TEST(UpdateEdit, ReadOnlyStoresRefuseEveryEdit) {
    TempDir dir;
    const std::u16string path = dir.PathOf("s.dat");
    { Store create(path); create.Add(u"a", "x"); ASSERT_EQ(create->Flush(), LEX_OK); }
    Store store(path, ACCESS_READ);
    ASSERT_EQ(store.OpenResult(), LEX_OK);
    uint32_t index = 0;
    EXPECT_EQ(store->AddEntry(u"b", &index, "y", 1, 0), LEX_E_IO);
    EXPECT_EQ(store->DeleteEntry(0), LEX_E_IO);
    EXPECT_EQ(store->ReplaceEntry(0, "y", 1, 0), LEX_E_IO);
    EXPECT_EQ(store->SetUserData("u", 1), LEX_E_IO);
    EXPECT_EQ(store->Flush(), LEX_E_IO);
    // A default-constructed engine opens no file: Flush reports an invalid file and wildcard
    // search is not supported.
    CSearchEngineUpdate closed;
    EXPECT_EQ(closed.Flush(), LEX_E_INVALIDFILE);
    EXPECT_EQ(closed.FindWildcard(nullptr, 0, 0, nullptr, nullptr), LEX_E_NOTSUPPORTED);
}

TEST(UpdateEdit, FlushWritesASortedIndexWithoutDeletedRecords) {
    TempDir dir;
    const std::u16string path = dir.PathOf("s.dat");
    Content expected;
    {
        Store store(path);
        const std::vector<std::u16string> keys = {u"pear", u"Apple", u"fig", u"apple", u"banana", u"kiwi"};
        for (uint32_t i = 0; i < keys.size(); ++i) store.Add(keys[i], "data of " + std::to_string(i), i);
        ASSERT_EQ(store->SetUserData("settings", 8), LEX_OK);
        ASSERT_EQ(store->DeleteEntry(2), LEX_OK);  // fig
        // The index file already exists before this flush, so comparing it afterwards shows that
        // the flush rewrote it.
        const std::vector<uint8_t> before = ReadAll(dir.Path() / "s.IDX");
        ASSERT_EQ(store->Flush(), LEX_OK);
        // Indexes handed out stay valid until Close.
        EXPECT_EQ(store.Key(0), u"pear");
        // Index 2 still reads as deleted after the flush, and index 0 still reads as pear, though
        // the file now holds them in a different order.
        EXPECT_EQ(store.Key(2), u"<none>");
        const std::vector<uint8_t> flushed = ReadAll(dir.Path() / "s.IDX");
        EXPECT_NE(flushed, before);
        ASSERT_EQ(store->Flush(), LEX_OK);
        // A second flush with no pending changes leaves the index file byte for byte the same.
        EXPECT_EQ(ReadAll(dir.Path() / "s.IDX"), flushed) << "nothing to flush, nothing written";
        expected = store.Read();
    }
    Store reopened(path);
    ASSERT_EQ(reopened.OpenResult(), LEX_OK);
    const Content content = reopened.Read();
    EXPECT_EQ(content.userData, "settings");
    ASSERT_EQ(content.entries.size(), 5u);
    std::vector<std::u16string> keys;
    for (const auto& entry : content.entries) keys.push_back(std::get<0>(entry));
    // Case variants are equal to the comparator: their order is open.
    EXPECT_TRUE((keys == std::vector<std::u16string> {u"Apple", u"apple", u"banana", u"kiwi", u"pear"}) ||
                (keys == std::vector<std::u16string> {u"apple", u"Apple", u"banana", u"kiwi", u"pear"}));
    auto sorted = [](std::vector<std::tuple<std::u16string, std::string, uint32_t>> entries) {
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    EXPECT_EQ(sorted(content.entries), sorted(expected.entries));
    // The reopened order is Apple/apple, banana, kiwi, pear, which puts kiwi at index 3.
    EXPECT_EQ(reopened.Find(u"kiwi"), Hit(3, MatchExact));
}

TEST(UpdateEdit, AStoreWithEveryRecordDeletedFlushesToItsHeader) {
    TempDir dir;
    const std::u16string path = dir.PathOf("s.dat");
    Store store(path);
    store.Add(u"a", "1");
    store.Add(u"b", "2");
    ASSERT_EQ(store->SetUserData("ud", 2), LEX_OK);
    ASSERT_EQ(store->DeleteEntry(0), LEX_OK);
    ASSERT_EQ(store->DeleteEntry(1), LEX_OK);
    ASSERT_EQ(store->Flush(), LEX_OK);
    // With both records deleted, the index holds only its header and the 2 bytes of user data
    // "ud".
    EXPECT_EQ(std::filesystem::file_size(dir.Path() / "s.IDX"), kIndexHeaderSize + 2u);
    Store reopened(path, ACCESS_READ);
    ASSERT_EQ(reopened.OpenResult(), LEX_OK);
    StoreInfo info {};
    ASSERT_EQ(reopened->GetInfo(&info), LEX_OK);
    EXPECT_EQ(info.entryCount, 0u);
}

TEST(UpdateEdit, TheSecondWriterToFlushGetsAConflict) {
    TempDir dir;
    const std::u16string path = dir.PathOf("s.dat");
    { Store create(path); create.Add(u"base", "0"); ASSERT_EQ(create->Flush(), LEX_OK); }
    // Both writers open the same flushed state before either one changes it.
    Store first(path), second(path);
    ASSERT_EQ(first.OpenResult(), LEX_OK);
    ASSERT_EQ(second.OpenResult(), LEX_OK);
    first.Add(u"one", "1");
    second.Add(u"two", "2");
    ASSERT_EQ(first->Flush(), LEX_OK);
    const std::vector<uint8_t> written = ReadAll(dir.Path() / "s.IDX");
    // The first flush changed the file after the second writer opened it, so the second flush is
    // refused and writes nothing.
    EXPECT_EQ(second->Flush(), LEX_E_CONFLICT);
    EXPECT_EQ(ReadAll(dir.Path() / "s.IDX"), written);
}

TEST(UpdateEdit, DataPastTheDataFilesEndIsDamage) {
    TempDir dir;
    const std::u16string path = dir.PathOf("s.dat");
    { Store create(path); create.Add(u"word", "0123456789"); ASSERT_EQ(create->Flush(), LEX_OK); }
    // Cutting the data file to 4 bytes leaves the record's 10 bytes past its end, so reading the
    // entry reports a damaged file rather than short data.
    std::filesystem::resize_file(dir.Path() / "s.dat", 4);
    Store store(path, ACCESS_READ);
    char buffer[16];
    uint32_t size = sizeof buffer, tag = 0;
    EXPECT_EQ(store->GetEntry(0, buffer, &size, &tag), LEX_E_INVALIDFILE);
}

// Find answers as a scan of the added records in insertion order, then of
// the loaded records in index order, would (deleted records matching
// nothing), after any mix of loads, adds and deletes; rounds of them, so
// that records are added and deleted after lookups have seen the others.
// An add is refused exactly when a live record has the identical key.
TEST(UpdateEdit, FindMatchesAPlainScan) {
    TempDir dir;
    const std::u16string path = dir.PathOf("s.dat");
    // A fixed seed makes the keys and probes the same on every run.
    std::mt19937 random(11);
    // Latin, Greek and Han letters and a hyphen: collation weights of every size.
    const std::u16string letters = u"abAB\u00E9\u03B1\u4E2D-";
    auto randomKey = [&] {
        std::u16string key;
        for (size_t n = 1 + random() % 3; n > 0; --n) key += letters[random() % letters.size()];
        return key;
    };
    {
        Store create(path);
        for (int i = 0; i < 60; ++i) {
            uint32_t index = 0;
            const std::u16string key = randomKey();
            // Duplicate random keys are refused here, and that is ignored, so the loaded count can
            // be below 60.
            create->AddEntry(key.c_str(), &index, "x", 1, 0);
        }
        ASSERT_EQ(create->Flush(), LEX_OK);
    }
    Store store(path);
    StoreInfo info {};
    ASSERT_EQ(store->GetInfo(&info), LEX_OK);
    // Indexes below this count are loaded, sorted records; indexes from it upward are records
    // added in this session.
    const uint32_t loaded = info.entryCount;
    const CStringCompare& compare = *CSearchEngineUpdate::SharedComparator();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The key of every index; deleted records read as empty.
        std::vector<std::u16string> keys;
        auto readKeys = [&] {
            ASSERT_EQ(store->GetInfo(&info), LEX_OK);
            keys.assign(info.entryCount, u"");
            for (uint32_t i = 0; i < info.entryCount; ++i) keys[i] = store.Key(i) == u"<none>" ? u"" : store.Key(i);
        };
        readKeys();
        for (int i = 0; i < 20; ++i) {
            uint32_t index = 0;
            const std::u16string key = randomKey();
            // Deleted keys are empty here, so held is true only when a live record has the
            // identical key.
            const bool held = std::find(keys.begin(), keys.end(), key) != keys.end();
            const LexResult added = store->AddEntry(key.c_str(), &index, "y", 1, 0);
            EXPECT_EQ(added, held ? LEX_E_DUPLICATE : LEX_OK) << std::string(key.begin(), key.end());
            if (added == LEX_OK) keys.push_back(key);
        }
        // Deletes may hit already deleted records, which is allowed, and may hit records added
        // this round.
        for (int i = 0; i < 8; ++i) store->DeleteEntry(static_cast<uint32_t>(random() % keys.size()));
        readKeys();

        auto reference = [&](const std::u16string& probe) -> Found {
            bool candidate = false;
            uint32_t candidateIndex = 0;
            // Added records are scanned in insertion order. An exact match returns at once, and
            // the first key equal under the comparator is kept as the case-only candidate.
            for (uint32_t i = loaded; i < info.entryCount; ++i) {
                if (keys[i].empty() || compare.Compare(keys[i].c_str(), probe.c_str()) != 0) continue;
                if (keys[i] == probe) return Hit(i, MatchExact);
                if (!candidate) candidate = true, candidateIndex = i;
            }
            for (uint32_t i = 0; i < loaded; ++i) {
                if (keys[i].empty()) continue;
                const int32_t order = compare.Compare(keys[i].c_str(), probe.c_str());
                if (order == 0 && keys[i] == probe) return Hit(i, MatchExact);
                if (order == 0 && !candidate) candidate = true, candidateIndex = i;
                // Loaded keys are sorted, so the first key greater than the probe ends the scan:
                // an earlier candidate wins, otherwise that key is the nearest match.
                if (order > 0) return candidate ? Hit(candidateIndex, MatchIgnoringCase) : Hit(i, MatchNearest);
            }
            return candidate ? Hit(candidateIndex, MatchIgnoringCase) : Found {LEX_E_NOTFOUND, {99, 99}};
        };
        for (int i = 0; i < 300; ++i) {
            // The first probe is empty, to check that the empty keys of deleted records never
            // match.
            const std::u16string probe = i == 0 ? u"" : randomKey();
            EXPECT_EQ(store.Find(probe), reference(probe)) << std::string(probe.begin(), probe.end());
        }
    }
}

// Flush merges the added records into the loaded ones. The index file must
// hold every live key once, in key order, however the two tables mix; it is
// read as written, since opening sorts again and would hide a bad merge.
TEST(UpdateFlush, MergesAddedRecordsIntoTheLoadedOnesInKeyOrder) {
    auto range = [](int from, int to, int step) {
        std::vector<int> out;
        for (int i = from; i < to; i += step) out.push_back(i);
        return out;
    };
    auto join = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        std::vector<int> loaded, added;
    };
    const Case cases[] = {
        {"few added among many loaded", range(0, 400, 2), {1, 77, 201, 203, 399, 1001}},
        {"many added among few loaded", {100, 250, 251}, range(1, 400, 3)},
        {"added before and after every loaded one", range(100, 200, 1), join(range(0, 50, 1), range(300, 350, 1))},
        {"one by one in turn", range(0, 300, 2), range(1, 300, 2)},
    };
    auto keyOf = [](int n) {
        // Adding 10000 gives every key five digits, so text order follows number order; for
        // example 7 becomes "k10007" and 1001 becomes "k11001".
        const std::string digits = std::to_string(10000 + n);
        return u"k" + std::u16string(digits.begin(), digits.end());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::u16string path = dir.PathOf("s.dat");
        {
            Store create(path);
            for (int n : c.loaded) create.Add(keyOf(n), "l");
            ASSERT_EQ(create->Flush(), LEX_OK);
        }
        std::vector<std::u16string> expected;
        {
            Store store(path);
            // Every seventh loaded record goes; the rest stay beside the added.
            for (uint32_t i = 0; i < c.loaded.size(); ++i) {
                // Loaded indexes 3, 10, 17 and so on are deleted; the rest are kept and expected
                // in the file.
                if (i % 7 == 3) {
                    ASSERT_EQ(store->DeleteEntry(i), LEX_OK);
                } else {
                    expected.push_back(store.Key(i));
                }
            }
            for (int n : c.added) {
                // Added numbers that are already loaded are skipped to avoid duplicates; in the
                // second case these are 100 and 250.
                if (std::find(c.loaded.begin(), c.loaded.end(), n) != c.loaded.end()) continue;
                store.Add(keyOf(n), "a");
                expected.push_back(keyOf(n));
            }
            ASSERT_EQ(store->Flush(), LEX_OK);
        }
        // The keys share one fixed-width shape, so a plain code-unit sort gives the key order the
        // file must hold.
        std::sort(expected.begin(), expected.end());
        const std::vector<uint8_t> index = ReadAll(dir.Path() / "s.IDX");
        const IndexHeader header = ParseIndexHeader(index.data());
        ASSERT_EQ(header.recordCount, expected.size());
        // The file ends exactly at the end of the record table, so deleted records leave no
        // leftover bytes.
        ASSERT_EQ(index.size(), header.recordTableOffset + header.recordTableSize);
        std::vector<std::u16string> written;
        for (uint32_t i = 0; i < header.recordCount; ++i) {
            // Record i is at the table offset plus i times the fixed record size.
            written.emplace_back(ParseIndexRecord(index.data() + header.recordTableOffset + i * kIndexRecordSize).key);
        }
        EXPECT_EQ(written, expected);
    }
}

// A key of nothing but an ignorable character compares equal to the empty
// key of a deleted record, so deleted records need not sort in front; the
// flush must leave every one of them out all the same. The soft hyphen is
// ignored by every platform collation; U+0001 by some only.
TEST(UpdateFlush, DeletedRecordsGoEvenWhereLiveKeysTieWithTheEmptyKey) {
    TempDir dir;
    const std::u16string path = dir.PathOf("s.dat");
    const std::vector<std::u16string> kept = {u"\u00AD", u"\u00AD\u00AD", u"a\u00AD", u"\u0001", u"\u0001\u0001",
                                              u"b"};
    {
        Store store(path);
        for (const std::u16string& key : kept) store.Add(key, "kept");
        for (int i = 0; i < 12; ++i) store.Add(u"gone" + std::u16string(1, char16_t(u'a' + i)), "gone");
        ASSERT_EQ(store->Flush(), LEX_OK);
    }
    {
        Store store(path);
        ASSERT_EQ(store.OpenResult(), LEX_OK);
        for (int i = 0; i < 12; ++i) {
            // Reopening re-sorts the records, so each deleted key's index is looked up with Find
            // instead of being taken from its insertion order.
            const auto [result, found] = store.Find(u"gone" + std::u16string(1, char16_t(u'a' + i)));
            ASSERT_EQ(result, LEX_OK);
            ASSERT_EQ(found.second, static_cast<uint32_t>(MatchExact));
            ASSERT_EQ(store->DeleteEntry(found.first), LEX_OK);
        }
        // Deleted records that were added since the store was opened, too.
        ASSERT_EQ(store->DeleteEntry(store.Add(u"brief", "gone")), LEX_OK);
        ASSERT_EQ(store->Flush(), LEX_OK);
    }
    Store reopened(path, ACCESS_READ);
    ASSERT_EQ(reopened.OpenResult(), LEX_OK);
    StoreInfo info {};
    ASSERT_EQ(reopened->GetInfo(&info), LEX_OK);
    EXPECT_EQ(info.entryCount, kept.size());
    std::vector<std::u16string> keys;
    for (uint32_t i = 0; i < info.entryCount; ++i) keys.push_back(reopened.Key(i));
    // Keys that tie under the comparator may come back in either order, so both lists are sorted
    // first.
    std::sort(keys.begin(), keys.end());
    std::vector<std::u16string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
}

// Every write of a flush fails in turn, as on a full disk or at a crash
// (nothing after the failing write lands). The store must then open, in a
// fresh engine, either as it was before the flush or as it is after it.
TEST(UpdateFlush, NoFailedWriteLosesTheStore) {
    TempDir dir;
    const std::u16string path = dir.PathOf("s.dat");
    Content before;
    {
        Store create(path);
        // Keys run from "entryA" to "entryT" with data and tag equal to i; they are already in key
        // order, so index 3 is "entryD".
        for (int i = 0; i < 20; ++i) create.Add(u"entry" + std::u16string(1, char16_t(u'A' + i)), std::to_string(i), i);
        ASSERT_EQ(create->SetUserData("v1", 2), LEX_OK);
        ASSERT_EQ(create->Flush(), LEX_OK);
        before = create.Read();
    }
    int sawBefore = 0, sawAfter = 0;
    CrashFileSystem files;
    // The loop ends when a flush succeeds, which happens once the failing write number is past the
    // last write the flush makes.
    for (uint32_t failing = 1;; ++failing) {
        SCOPED_TRACE("write " + std::to_string(failing) + " fails");
        // Start each round from the store as it was.
        Content after;
        LexResult flushed;
        {
            // The store is opened on the crash file system, so its flush writes can be made to
            // fail.
            Store store(path, kReadWrite, {files});
            ASSERT_EQ(store.OpenResult(), LEX_OK);
            // Each round must start from the first content, which the reset at the end of the loop
            // restores.
            ASSERT_EQ(store.Read(), before);
            store.Add(u"added", "new");
            ASSERT_EQ(store->DeleteEntry(3), LEX_OK);
            ASSERT_EQ(store->SetUserData("v2", 2), LEX_OK);
            after = store.Read();
            files.FailFrom(failing);
            flushed = store->Flush();
            // The failure is turned off again before the store is destroyed, so closing it and the
            // later opens write normally.
            files.FailFrom(0);
        }
        Store reopened(path, ACCESS_READ);
        ASSERT_EQ(reopened.OpenResult(), LEX_OK);
        Content now = reopened.Read();
        auto normal = [](Content c) {
            std::sort(c.entries.begin(), c.entries.end());
            return c;
        };
        // Entry order can differ, so both contents are sorted before they are compared.
        const bool isBefore = normal(now) == normal(before);
        const bool isAfter = normal(now) == normal(after);
        EXPECT_TRUE(isBefore || isAfter);
        if (flushed == LEX_OK) {
            EXPECT_TRUE(isAfter);
            break;
        }
        sawBefore += isBefore;
        sawAfter += isAfter;
        // When the reader already sees the new state, the writer is also opened, to check that
        // taking over the journal leaves the store unchanged.
        if (isAfter) {
            // A writer takes the journal over; the store stays as it is.
            Store recovered(path);
            ASSERT_EQ(recovered.OpenResult(), LEX_OK);
            EXPECT_EQ(normal(recovered.Read()), normal(after));
        }
        // Put the store back as it was before for the next round.
        Store reset(path);
        ASSERT_EQ(reset.OpenResult(), LEX_OK);
        // Undoing the round's edits brings the store back: "added" goes, "entryD" comes back with
        // data "3" and tag 3, and the user data returns to "v1".
        if (isAfter) {
            uint32_t index = 0, match = 0;
            std::u16string probe = u"added";
            ASSERT_EQ(reset->Find(probe.data(), &index, &match), LEX_OK);
            ASSERT_EQ(reset->DeleteEntry(index), LEX_OK);
            ASSERT_EQ(reset->AddEntry(u"entryD", &index, "3", 1, 3), LEX_OK);
            ASSERT_EQ(reset->SetUserData("v1", 2), LEX_OK);
            ASSERT_EQ(reset->Flush(), LEX_OK);
        }
        // This bound stops the loop from running forever if flushes never succeed.
        ASSERT_LT(failing, 50u) << "a flush makes only a few writes";
    }
    EXPECT_GT(sawBefore, 0);
    // Both outcomes must occur, so failing writes must land both before and after the point at
    // which the new state is committed.
    EXPECT_GT(sawAfter, 0) << "some failures are recovered from the journal";
}

}  // namespace
}  // namespace lexstore::testing
