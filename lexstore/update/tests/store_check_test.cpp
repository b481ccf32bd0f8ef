// The whole-file check of updatable stores: a store as the engine writes it
// passes, and an index damaged at one chosen place is reported there.
#include "format/byte_order.h"
#include "format/crc.h"
#include "support/temp_dir.h"
#include "update/index_format.h"
#include "update/store_check.h"
#include "update/tests/store_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lexstore::testing {
namespace {

// The index checksum of a file whose user data and records follow the header.
void ResignIndex(std::vector<uint8_t>& index) {
    // Damage that must get past the checksum is followed by this call, so that the check reaches
    // the damage and names it; the "a changed record" case skips it and is caught at the checksum.
    WriteU32LE(index.data() + 12, Crc16Arc(index.data() + kIndexChecksumStart, index.size() - kIndexChecksumStart));
}

// The record must lie within the table; nothing here checks it.
uint8_t* RecordAt(std::vector<uint8_t>& index, uint32_t record) {
    return index.data() + ParseIndexHeader(index.data()).recordTableOffset + kIndexRecordSize * record;
}

// Every unit is first set to 'x'. A shorter key is copied and the rest of its kKeyUnits units are
// zeroed, so "apple" keeps 5 units followed by zeros. A key of kKeyUnits units or more is not
// copied at all: the record keeps the 'x' fill, which has no terminating zero.
void SetKey(std::vector<uint8_t>& index, uint32_t record, const std::u16string& key) {
    IndexRecord parsed = ParseIndexRecord(RecordAt(index, record));
    std::fill(std::begin(parsed.key), std::end(parsed.key), u'x');
    if (key.size() < kKeyUnits) std::fill(std::copy(key.begin(), key.end(), parsed.key), std::end(parsed.key), u'\0');
    WriteIndexRecord(parsed, RecordAt(index, record));
}

// damage edits a fresh copy of the intact index and data file size. expected is compared with only
// the start of the report, so the detail after it may vary.
struct StoreCase {
    const char* name;
    std::function<void(std::vector<uint8_t>& index, uint64_t& dataSize)> damage;
    std::string expected;  // start of the report; empty: passes
};

// The same store is damaged at a different place in each case. Header sizes are checked before the
// checksum, and the checksum before any record.
TEST(StoreCheck, NamesTheFirstPlaceThatFails) {
    TempDir dir;
    const std::u16string path = dir.PathOf("words.dat");
    {
        Store store(path);
        ASSERT_EQ(store.OpenResult(), LEX_OK);
        store.Add(u"banana", "long");
        store.Add(u"apple", "fruit");
        store.Add(u"cherry", "red");
        ASSERT_EQ(store->Flush(), LEX_OK);
    }
    // The index lies beside the data file under the extension IDX.
    const std::vector<uint8_t> intact = ReadAll(dir.Path() / "words.IDX");
    const uint64_t intactDataSize = ReadAll(dir.Path() / "words.dat").size();
    // Data is appended in the order of the adds: banana's 4 bytes at 0, apple's 5 at 4, cherry's 3
    // at 9, 12 in all. The records, though, sort by key: apple 0, banana 1, cherry 2.
    ASSERT_EQ(intactDataSize, 12u);

    // Cutting one byte leaves 11, and cherry's 3 bytes at offset 9 then end at 12, past that end.
    // When a key appears twice, the later record is named, against the earlier one.
    const StoreCase cases[] = {
        {"intact", [](auto&, auto&) {}, ""},
        {"a data file cut short", [](auto&, auto& dataSize) { dataSize -= 1; },
         "record 2, \"cherry\": 3 bytes of data at offset 9 run past the end of the data file (11 bytes)"},
        {"a key without its end",
         [](auto& index, auto&) {
             // Exactly kKeyUnits units of 'x' leave no terminator. The index is resigned so that
             // the key check is reached.
             SetKey(index, 1, std::u16string(kKeyUnits, u'x'));
             ResignIndex(index);
         },
         "record 1: the key does not end within its 256 units"},
        {"one key twice",
         [](auto& index, auto&) {
             SetKey(index, 2, u"apple");
             ResignIndex(index);
         },
         "record 2: holds the key \"apple\" of record 0 again"},
        {"a changed record", [](auto& index, auto&) { RecordAt(index, 1)[0] ^= 1; }, "index header checksum: stored 0x"},
        {"a byte more", [](auto& index, auto&) { index.push_back(0); }, "index header indexFileSize: "},
        {"one record more than the table holds",
         [](auto& index, auto&) {
             // The header then claims one record more than its table holds, and the check names
             // recordTableSize.
             WriteU32LE(index.data() + 40, ReadU32LE(index.data() + 40) + 1);
             ResignIndex(index);
         },
         "index header recordTableSize: "},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own copy, so no damage carries over to the next case.
        std::vector<uint8_t> index = intact;
        uint64_t dataSize = intactDataSize;
        c.damage(index, dataSize);
        const FileCheck check = CheckStore(index.data(), index.size(), dataSize);
        if (c.expected.empty()) {
            EXPECT_TRUE(check.Passed()) << check.problem;
            // The passing case must also count its records in the summary.
            EXPECT_NE(check.summary.find("3 records"), std::string::npos) << check.summary;
        } else {
            EXPECT_EQ(check.problem.substr(0, c.expected.size()), c.expected) << check.problem;
        }
    }
}

// A flush cut short leaves its journal: the check follows the index that
// the next writable open settles on, and says which it is.
TEST(StoreCheck, FollowsTheJournalOfAnInterruptedFlush) {
    TempDir dir;
    const std::u16string path = dir.PathOf("words.dat");
    // older holds one record (apple) and newer holds two (apple, banana); the data file holds 5 +
    // 4 = 9 bytes.
    std::vector<uint8_t> older, newer;
    {
        Store store(path);
        ASSERT_EQ(store.OpenResult(), LEX_OK);
        store.Add(u"apple", "fruit");
        ASSERT_EQ(store->Flush(), LEX_OK);
        older = ReadAll(dir.Path() / "words.IDX");
        store.Add(u"banana", "long");
        ASSERT_EQ(store->Flush(), LEX_OK);
        newer = ReadAll(dir.Path() / "words.IDX");
    }
    const uint64_t dataSize = ReadAll(dir.Path() / "words.dat").size();
    std::vector<uint8_t> halfWritten = newer;
    // older must be no longer than newer for this copy. The result carries the older header at the
    // newer length, so it does not load.
    std::copy(older.begin(), older.end(), halfWritten.begin());  // the older index over the start of the newer

    struct JournalCase {
        const char* name;
        // The references bind to vectors that outlive the case array.
        const std::vector<uint8_t>& index;
        const std::vector<uint8_t>& journal;
        uint64_t dataSize;
        std::string expected;  // a part of the summary, or the start of the problem
        bool passes;
    };
    // When the index file loads, the journal is ignored and its records count. Otherwise the
    // journal's index is checked, with its records named as journal records: with 8 data bytes,
    // banana's 4 at offset 5 run past the end.
    const JournalCase cases[] = {
        {"an index that loads", newer, older, dataSize,
         "2 records, 0 bytes of user data, data file of 9 bytes; a flush was interrupted before it rewrote the index",
         true},
        {"an index half written", halfWritten, older, dataSize,
         "1 records, 0 bytes of user data, data file of 9 bytes; a flush was interrupted while it rewrote the index",
         true},
        {"the journal's data cut", halfWritten, newer, dataSize - 1, "journal record 1, \"banana\": 4 bytes", false},
        {"neither loads", halfWritten, halfWritten, dataSize, "index header", false},
    };
    for (const JournalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FileCheck check =
            CheckStoreWithJournal(c.index.data(), c.index.size(), c.journal.data(), c.journal.size(), c.dataSize);
        EXPECT_EQ(check.Passed(), c.passes) << check.problem;
        if (c.passes) {
            EXPECT_NE(check.summary.find(c.expected), std::string::npos) << check.summary;
        } else {
            EXPECT_EQ(check.problem.substr(0, c.expected.size()), c.expected) << check.problem;
        }
    }
    // When neither file loads, the problem is reported on the index header and then adds that the
    // journal failed too.
    EXPECT_NE(CheckStoreWithJournal(halfWritten.data(), halfWritten.size(), halfWritten.data(), halfWritten.size(),
                                    dataSize)
                  .problem.find("the journal of an interrupted flush beside it does not load either"),
              std::string::npos);
}

}  // namespace
}  // namespace lexstore::testing
