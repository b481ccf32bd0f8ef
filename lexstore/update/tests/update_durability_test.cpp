// What a store keeps through crashes, power losses and a second writer: a
// flush cut short at any write or sync leaves the store as it was before the
// flush or as it is after it, and no record ever names bytes that are not
// its own.
#include "support/crash_file_system.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "update/index_format.h"
#include "update/search_engine_update.h"
#include "update/tests/store_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lexstore::testing {
namespace {

using Loss = CrashFileSystem::Loss;
using Operation = CrashFileSystem::Operation;

Content Sorted(Content content) {
    std::sort(content.entries.begin(), content.entries.end());
    return content;
}

// Every entry the store names reads back whole: the reading helpers report
// an entry whose data cannot be read as "<none>".
bool EveryRecordReads(Store& store) {
    StoreInfo info {};
    if (store->GetInfo(&info) != LEX_OK) return false;
    for (uint32_t i = 0; i < info.entryCount; ++i) {
        if (store.Key(i) != u"<none>" && store.Data(i) == "<none>") return false;
    }
    return true;
}

// A store with twenty flushed entries and user data, made without the
// double: all of it is on the disk.
Content MakeStore(const std::u16string& path) {
    Store create(path);
    for (int i = 0; i < 20; ++i) create.Add(u"entry" + std::u16string(1, char16_t(u'A' + i)), std::to_string(i), i);
    EXPECT_EQ(create->SetUserData("v1", 2), LEX_OK);
    EXPECT_EQ(create->Flush(), LEX_OK);
    return create.Read();
}

// The edits every crash round makes before its flush. The new key sorts
// first and the last one goes, so that every record of the new index lies
// where the old index has another: half of the one over the other is damage.
Content Edit(Store& store) {
    store.Add(u"added", std::string(300, 'n'));
    EXPECT_EQ(store->DeleteEntry(19), LEX_OK);
    EXPECT_EQ(store->ReplaceEntry(5, "five", 4, 55), LEX_OK);
    EXPECT_EQ(store->SetUserData("v2", 2), LEX_OK);
    return store.Read();
}

// The same edits with more records or fewer: a flush keeps the smaller of
// the old and the new index in its journal.
Content EditToMore(Store& store) {
    Edit(store);
    store.Add(u"more", "m");
    store.Add(u"zzz", std::string(50, 'z'));
    return store.Read();
}

// Enough records (a flush writes 2,000 at a time) that the new index is
// written in two pieces.
Content EditToMany(Store& store) {
    Edit(store);
    for (int i = 0; i < 2100; ++i) {
        const std::string digits = std::to_string(10000 + i);
        store.Add(u"many" + std::u16string(digits.begin(), digits.end()), "m");
    }
    return store.Read();
}

Content EditToFewer(Store& store) {
    Edit(store);
    for (uint32_t index : {0u, 7u, 8u}) EXPECT_EQ(store->DeleteEntry(index), LEX_OK);
    return store.Read();
}

// A flush that returned success keeps what it wrote through a power loss:
// the entry data the new index names is on the disk too.
TEST(UpdateDurability, AFlushedStoreSurvivesAPowerLoss) {
    TempDir dir;
    const std::u16string path = dir.PathOf("s.dat");
    MakeStore(path);
    CrashFileSystem files;
    Content after;
    {
        Store store(path, kReadWrite, {files});
        ASSERT_EQ(store.OpenResult(), LEX_OK);
        after = Edit(store);
        ASSERT_EQ(store->Flush(), LEX_OK);
    }
    files.Crash(Loss::Everything);
    Store reopened(path, ACCESS_READ);
    ASSERT_EQ(reopened.OpenResult(), LEX_OK);
    EXPECT_TRUE(EveryRecordReads(reopened));
    EXPECT_EQ(Sorted(reopened.Read()), Sorted(after));
}

// The flush is cut at every change it makes in turn (write, truncation,
// sync, removal, directory sync), and the machine goes down there with one
// of the losses. The store must then open, for a reader and for a writer,
// either as it was before the flush or as it is after it, and every record
// must read back its own data.
TEST(UpdateDurability, AFlushCutAtAnyWriteOrSyncLosesNothing) {
    TempDir templateDir;
    const std::u16string templatePath = templateDir.PathOf("s.dat");
    const Content before = MakeStore(templatePath);
    const std::vector<uint8_t> oldIndex = ReadAll(templateDir.Path() / "s.IDX");
    // The journal keeps the smaller index, the new one when they are alike:
    // each case must at some cut find the index file damaged and come back
    // through a journal holding the index it names.
    struct EditCase {
        const char* name;
        Content (*edit)(Store&);
        bool journalsOld;
    };
    for (const EditCase& edit : {EditCase {"as many records", &Edit, false},
                                 EditCase {"more records", &EditToMore, true},
                                 EditCase {"many more records", &EditToMany, true},
                                 EditCase {"fewer records", &EditToFewer, false}}) {
        int recoveredOld = 0, recoveredNew = 0;
        for (Loss loss : {Loss::Nothing, Loss::Everything, Loss::TornLastWrite, Loss::OneFileKept}) {
            SCOPED_TRACE(edit.name);
            int sawBefore = 0, sawAfter = 0;
            for (uint32_t cut = 1;; ++cut) {
                SCOPED_TRACE("loss " + std::to_string(static_cast<int>(loss)) + ", change " + std::to_string(cut));
                TempDir dir;
                for (const char* name : {"s.dat", "s.IDX"}) {
                    std::filesystem::copy_file(templateDir.Path() / name, dir.Path() / name);
                }
                const std::u16string path = dir.PathOf("s.dat");
                CrashFileSystem files;
                Content after;
                LexResult flushed;
                {
                    Store store(path, kReadWrite, {files});
                    ASSERT_EQ(store.OpenResult(), LEX_OK);
                    after = edit.edit(store);
                    files.FailFrom(cut);
                    flushed = store->Flush();
                }
                const bool cutShort = files.Failed();
                // What the index file was given lands, and no more.
                files.Crash(loss, u"s.IDX");
                const std::filesystem::path journal = dir.Path() / "s.IDX-journal";
                const std::vector<uint8_t> index = ReadAll(dir.Path() / "s.IDX");
                if (!IsWholeIndex(index.data(), index.size())) {
                    ASSERT_TRUE(std::filesystem::exists(journal)) << "a damaged index has a journal";
                    (ReadAll(journal) == oldIndex ? recoveredOld : recoveredNew) += 1;
                }

                for (uint32_t access : {ACCESS_READ, kReadWrite}) {
                    Store reopened(path, access);
                    ASSERT_EQ(reopened.OpenResult(), LEX_OK) << access;
                    EXPECT_TRUE(EveryRecordReads(reopened));
                    const Content now = Sorted(reopened.Read());
                    const bool isBefore = now == Sorted(before), isAfter = now == Sorted(after);
                    EXPECT_TRUE(isBefore || isAfter);
                    if (flushed == LEX_OK) {
                        EXPECT_TRUE(isAfter) << "a flush that succeeded is kept";
                    }
                    if (access == kReadWrite) sawBefore += isBefore, sawAfter += isAfter;
                }
                // The writer settled the journal: the index file opens alone.
                EXPECT_FALSE(std::filesystem::exists(journal));
                const std::vector<uint8_t> settled = ReadAll(dir.Path() / "s.IDX");
                EXPECT_TRUE(IsWholeIndex(settled.data(), settled.size()));
                if (!cutShort) break;
                ASSERT_LT(cut, 40u) << "a flush makes only a few changes";
            }
            EXPECT_GT(sawBefore, 0);
            EXPECT_GT(sawAfter, 0);
        }
        EXPECT_GT(edit.journalsOld ? recoveredOld : recoveredNew, 0) << edit.name;
        EXPECT_EQ(edit.journalsOld ? recoveredNew : recoveredOld, 0) << edit.name;
    }
}

// A new store is on the disk when its Open returns: both files, their
// entries in the folder and the index header survive a power loss.
TEST(UpdateDurability, ANewStoreSurvivesAPowerLoss) {
    TempDir dir;
    const std::u16string path = dir.PathOf("new.dat");
    CrashFileSystem files;
    {
        Store created(path, kReadWrite, {files});
        ASSERT_EQ(created.OpenResult(), LEX_OK);
    }
    files.Crash(Loss::Everything);
    Store reopened(path, ACCESS_READ);
    ASSERT_EQ(reopened.OpenResult(), LEX_OK);
    EXPECT_EQ(reopened.Read(), Content {});
}

// A creation cut at any change it makes, and the machine going down there:
// the next writable open finds no store and makes one, or finds the one
// made, or finishes the one begun. A reader finds no store, an empty one,
// or, before a writer finished it, one it refuses.
TEST(UpdateDurability, ACreationCutAtAnyChangeLeavesNoStoreOrAnEmptyOne) {
    for (Loss loss : {Loss::Nothing, Loss::Everything, Loss::TornLastWrite}) {
        for (uint32_t cut = 1;; ++cut) {
            SCOPED_TRACE("loss " + std::to_string(static_cast<int>(loss)) + ", change " + std::to_string(cut));
            TempDir dir;
            const std::u16string path = dir.PathOf("new.dat");
            CrashFileSystem files;
            files.FailFrom(cut);
            {
                Store created(path, kReadWrite, {files});
            }
            const bool cutShort = files.Failed();
            files.Crash(loss);
            {
                Store reader(path, ACCESS_READ);
                EXPECT_TRUE(reader.OpenResult() == LEX_E_IO || reader.OpenResult() == LEX_E_INVALIDFILE ||
                            (reader.OpenResult() == LEX_OK && reader.Read() == Content {}))
                    << std::hex << reader.OpenResult();
            }
            Store writer(path);
            ASSERT_EQ(writer.OpenResult(), LEX_OK);
            EXPECT_EQ(writer.Read(), Content {});
            writer.Add(u"first", "one");
            EXPECT_EQ(writer->Flush(), LEX_OK);
            if (!cutShort) break;
            ASSERT_LT(cut, 20u) << "a creation makes only a few changes";
        }
    }
}

// Another program cuts the data file while a writer has the store open.
// The writer notices at its next append or flush and fails, leaving the
// index as it was: an append at the new end would be named by the old
// records too, and a flush would write records that name missing bytes.
// Run where the system appends in one step and where the writers lock.
TEST(UpdateDurability, AWriterRefusesADataFileCutUnderIt) {
    TempDir templateDir;
    const std::u16string templatePath = templateDir.PathOf("s.dat");
    MakeStore(templatePath);
    struct CutCase {
        const char* name;
        bool addFirst;    // the writer's own append comes before the cut
        bool cutToOwn;    // cut back only to where the writer found the file
        bool appendNext;  // after the cut, an append; else a flush
    };
    const CutCase cases[] = {
        {"an append after a cut into the loaded data", false, false, true},
        {"a flush after a cut into the loaded data", false, false, false},
        {"a flush after a cut of the writer's own append", true, true, false},
        {"an append after a cut of the writer's own append", true, true, true},
    };
    for (const bool atomic : {true, false}) {
        for (const CutCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (atomic ? ", atomic appends" : ", locked appends"));
            TempDir dir;
            for (const char* name : {"s.dat", "s.IDX"}) {
                std::filesystem::copy_file(templateDir.Path() / name, dir.Path() / name);
            }
            const std::u16string path = dir.PathOf("s.dat");
            const std::filesystem::path dataPath = dir.Path() / "s.dat";
            const uint64_t loadedSize = std::filesystem::file_size(dataPath);
            const std::vector<uint8_t> index = ReadAll(dir.Path() / "s.IDX");
            CrashFileSystem files;
            if (!atomic) files.RefuseAtomicAppends();
            Store store(path, kReadWrite, {files});
            ASSERT_EQ(store.OpenResult(), LEX_OK);
            if (c.addFirst) store.Add(u"own", "own data");
            ASSERT_EQ(store->DeleteEntry(0), LEX_OK);  // something to flush
            std::filesystem::resize_file(dataPath, c.cutToOwn ? loadedSize : loadedSize - 3);

            uint32_t at = 0;
            const LexResult result = c.appendNext ? store->AddEntry(u"after", &at, "new", 3, 0) : store->Flush();
            EXPECT_TRUE(result == LEX_E_INVALIDFILE || result == LEX_E_IO) << std::hex << result;
            if (c.appendNext) {
                EXPECT_EQ(store->Flush(), LEX_E_INVALIDFILE);
            }
            EXPECT_EQ(ReadAll(dir.Path() / "s.IDX"), index) << "the index is left as it was";
            EXPECT_FALSE(std::filesystem::exists(dir.Path() / "s.IDX-journal"));
        }
    }
}

// Two writers with one store open, on a file system that lets a test step
// in between the operations of one of them.
class UpdateConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        MakeStore(path);
        first = std::make_unique<Store>(path, kReadWrite, platform::Environment {files, clock});
        second = std::make_unique<Store>(path, kReadWrite, platform::Environment {files, clock});
        ASSERT_EQ(first->OpenResult(), LEX_OK);
        ASSERT_EQ(second->OpenResult(), LEX_OK);
    }

    TempDir dir;
    const std::u16string path = dir.PathOf("s.dat");
    CrashFileSystem files;
    // The writer another one waits for is stopped in the same thread and
    // cannot let go: on this clock the wait runs out at once.
    FakeClock clock;
    std::unique_ptr<Store> first, second;
};

// Two writers append at the same moment: the second steps in just before the
// first writes, after it found the data file's end where the system cannot
// append in one step. The second may wait and fail, but no record may end
// up naming the other's bytes, and the bytes of both land apart. Run where
// the system appends in one step and where the writers lock.
class UpdateAppendRace : public UpdateConcurrency, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        if (!GetParam()) files.RefuseAtomicAppends();
        UpdateConcurrency::SetUp();
    }
};

INSTANTIATE_TEST_SUITE_P(AtomicOrLocked, UpdateAppendRace, ::testing::Bool());

TEST_P(UpdateAppendRace, AppendsOfTwoWritersNeverShareBytes) {
    LexResult secondAdd = LEX_OK;
    files.Before(Operation::Write, u"s.dat", [&] {
        uint32_t index = 0;
        secondAdd = (*second)->AddEntry(u"second", &index, "BBBBBBBB", 8, 2);
    });
    uint32_t index = 0;
    ASSERT_EQ((*first)->AddEntry(u"first", &index, "AAAAAAAA", 8, 1), LEX_OK);
    // The second writer flushes first; the first one then finds the index
    // changed and keeps its hands off it.
    EXPECT_EQ((*second)->Flush(), LEX_OK);
    const LexResult firstFlush = (*first)->Flush();
    EXPECT_TRUE(firstFlush == LEX_OK || firstFlush == LEX_E_CONFLICT);

    Store reader(path, ACCESS_READ);
    ASSERT_EQ(reader.OpenResult(), LEX_OK);
    EXPECT_TRUE(EveryRecordReads(reader));
    for (const auto& [key, data] : {std::pair {u"first", "AAAAAAAA"}, std::pair {u"second", "BBBBBBBB"}}) {
        const auto [found, at] = reader.Find(key);
        if (found == LEX_OK && at.second == MatchExact) {
            EXPECT_EQ(reader.Data(at.first), data);
        }
    }
    const std::vector<uint8_t> bytes = ReadAll(dir.Path() / "s.dat");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("AAAAAAAA"), std::string::npos);
    if (secondAdd == LEX_OK) {
        EXPECT_EQ(reader.Find(u"second").second.second, static_cast<uint32_t>(MatchExact));
        EXPECT_NE(text.find("BBBBBBBB"), std::string::npos);
    }
}

// Two writers flush at the same moment: the second steps in after the first
// passed its check that nobody rewrote the index and before it wrote. At
// most one of them may succeed, and a flush that reports success is kept.
TEST_F(UpdateConcurrency, OfTwoFlushesAtOnceOneFailsAndNeitherIsLost) {
    first->Add(u"first", "one");
    second->Add(u"second", "two");
    LexResult secondFlush = LEX_OK;
    files.Before(Operation::Write, u"s.IDX", [&] { secondFlush = (*second)->Flush(); });
    const LexResult firstFlush = (*first)->Flush();

    EXPECT_NE(firstFlush == LEX_OK, secondFlush == LEX_OK) << "exactly one flush succeeds";
    EXPECT_TRUE(firstFlush == LEX_OK || firstFlush == LEX_E_CONFLICT);
    EXPECT_TRUE(secondFlush == LEX_OK || secondFlush == LEX_E_CONFLICT);
    Store reader(path, ACCESS_READ);
    ASSERT_EQ(reader.OpenResult(), LEX_OK);
    EXPECT_EQ(reader.Find(u"first").second.second == MatchExact, firstFlush == LEX_OK);
    EXPECT_EQ(reader.Find(u"second").second.second == MatchExact, secondFlush == LEX_OK);
    EXPECT_TRUE(EveryRecordReads(reader));
}

}  // namespace
}  // namespace lexstore::testing
