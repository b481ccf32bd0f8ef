// The store object's rules (argument checks, forwarding, buffers, result
// codes, engine choice) against engines whose answers the test sets.
#include "service/lex_store.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace lexstore {
namespace {

using lexstore::testing::TempDir;
using ::testing::_;
using ::testing::DoAll;
using ::testing::Eq;
using ::testing::Ne;
using ::testing::Return;
using ::testing::SetArgPointee;
using ::testing::StrictMock;

// Gives every CSearchEngine slot a gmock method, so the store under test can be driven by whatever
// each test tells an engine to answer.
class MockEngine : public CSearchEngine {
public:
    MOCK_METHOD(LexResult, Open, (const char16_t*, uint32_t), (override));
    MOCK_METHOD(LexResult, Close, (), (override));
    MOCK_METHOD(LexResult, GetInfo, (StoreInfo*), (override));
    MOCK_METHOD(LexResult, GetUserData, (void*, uint32_t*), (override));
    MOCK_METHOD(LexResult, Find, (char16_t*, uint32_t*, uint32_t*), (override));
    MOCK_METHOD(LexResult, GetKey, (uint32_t, char16_t*, uint32_t*), (override));
    MOCK_METHOD(LexResult, GetEntry, (uint32_t, void*, uint32_t*, uint32_t*), (override));
    MOCK_METHOD(LexResult, GetNeighbours, (uint32_t, int32_t, int32_t*, uint32_t*), (override));
    MOCK_METHOD(LexResult, FindSimilar, (const char16_t*, uint32_t, int32_t, int32_t*, uint32_t*),
                (override));
    MOCK_METHOD(LexResult, FindWildcard, (const char16_t*, uint32_t, int32_t, int32_t*, uint32_t*),
                (override));
    MOCK_METHOD(LexResult, SetUserData, (const void*, uint32_t), (override));
    MOCK_METHOD(LexResult, AddEntry, (const char16_t*, uint32_t*, const void*, uint32_t, uint32_t),
                (override));
    MOCK_METHOD(LexResult, DeleteEntry, (uint32_t), (override));
    MOCK_METHOD(LexResult, ReplaceEntry, (uint32_t, const void*, uint32_t, uint32_t), (override));
    MOCK_METHOD(LexResult, Flush, (), (override));
    MOCK_METHOD(LexResult, Reserved, (), (override));
};

using TestStore = BasicLexStore<StrictMock<MockEngine>, StrictMock<MockEngine>>;

// Views a UTF-16 test string as interface text without copying; the pointer is valid only while
// that string lives.
const lex_char* AsLex(const std::u16string& text) {
    return reinterpret_cast<const lex_char*>(text.c_str());
}

// Each test gets a fresh temporary folder holding one real file, because the read-only Open path
// checks that the file exists before any engine is asked.
class LexStoreTest : public ::testing::Test {
protected:
    // m_dir is declared before m_file, so it is built first and can write the file whose path
    // m_file keeps.
    LexStoreTest() : m_file(m_dir.WriteFile("dict.bin", "contents")) {}

    // Opens the file on the read-only engine, which then answers queries.
    void OpenOnGeneral() {
        // The file exists and the access is ACCESS_READ, so the read-only engine is asked first,
        // and its LEX_OK makes it the active engine.
        EXPECT_CALL(m_store.General(), Open(_, ACCESS_READ)).WillOnce(Return(LEX_OK));
        ASSERT_EQ(m_store.Open(AsLex(m_file), ACCESS_READ), 0);
        ASSERT_EQ(m_store.IsOpen(), 1);
    }

    // Calls through ILexStore reach the store by its virtual slots, as the host's calls do.
    ILexStore& Host() { return m_store; }  // the host sees only the interface

    TempDir m_dir;
    std::u16string m_file;
    // Both engines are strict mocks: any engine call with no matching expectation fails the test,
    // which is how the tests show that a slot never asked the engine.
    TestStore m_store;
};

// --- Open and the choice of engine ---------------------------------------------

TEST_F(LexStoreTest, OpenChoosesTheEngine) {
    // Both the read and the write bits, 0x80000000 | 0x40000000, so the value is not equal to
    // ACCESS_READ and skips the read-only engine.
    constexpr uint32_t kReadWrite = 0xC0000000;
    // One row per path through Open: whether each engine is asked, what it answers, and the IsOpen
    // that must follow.
    struct Case {
        const char* name;
        uint32_t access;
        bool generalTried;
        LexResult general;
        bool updateTried;
        LexResult update;
        int32_t isOpen;
    };
    // For example "store opened for reading": the read-only engine refuses with LEX_E_INVALIDFILE,
    // Open falls through to the updatable engine with the same access, and its LEX_OK leaves the
    // object open. Access 0 is not ACCESS_READ, so it goes straight to the updatable engine.
    const Case cases[] = {
        {"read-only file", ACCESS_READ, true, LEX_OK, false, 0, 1},
        {"store opened for reading", ACCESS_READ, true, LEX_E_INVALIDFILE, true, LEX_OK, 1},
        {"neither engine takes it", ACCESS_READ, true, LEX_E_BADCODEC, true, LEX_E_INVALIDFILE, 0},
        {"writable store", kReadWrite, false, 0, true, LEX_OK, 1},
        {"writable, refused", kReadWrite, false, 0, true, LEX_E_IO, 0},
        {"unusual access value", 0, false, 0, true, LEX_OK, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store per row, so no active engine or open flag carries over from the row before.
        TestStore store;
        if (c.generalTried) {
            // Eq compares the path text, so the engine must be handed the path the caller gave.
            EXPECT_CALL(store.General(), Open(Eq(m_file), ACCESS_READ)).WillOnce(Return(c.general));
        }
        if (c.updateTried) {
            EXPECT_CALL(store.Update(), Open(Eq(m_file), c.access)).WillOnce(Return(c.update));
        }
        // Open returns 0 whether or not an engine takes the file; only IsOpen tells the two apart.
        EXPECT_EQ(store.Open(AsLex(m_file), c.access), 0);
        EXPECT_EQ(store.IsOpen(), c.isOpen);
        ::testing::Mock::VerifyAndClearExpectations(&store.General());
        ::testing::Mock::VerifyAndClearExpectations(&store.Update());

        // Queries reach the engine that took the file, and only after success.
        uint32_t count = 0;
        if (c.isOpen == 1) {
            // The read-only engine is active only when it was asked and said LEX_OK; every other
            // open row ends on the updatable one.
            auto& active = c.generalTried && c.general == LEX_OK ? store.General() : store.Update();
            // Only the active engine expects GetInfo, so a query sent to the other strict mock
            // would fail the row.
            EXPECT_CALL(active, GetInfo(_)).WillOnce([](StoreInfo* info) {
                info->entryCount = 17;
                return LEX_OK;
            });
            EXPECT_EQ(store.GetEntryCount(&count), 0);
            EXPECT_EQ(count, 17u);
        } else {
            // No engine took the file, so the store has no active engine and refuses before asking
            // either mock.
            EXPECT_EQ(store.GetEntryCount(&count), -1);
        }
    }
}

// A missing path, a folder and a null path each end Open with -1 before either engine is asked,
// and the object stays closed.
TEST_F(LexStoreTest, ReadOnlyOpenNeedsAnExistingFile) {
    const std::u16string missing = m_dir.PathOf("missing.bin");
    const std::u16string folder = m_dir.MakeFolder("folder");
    EXPECT_EQ(Host().Open(AsLex(missing), ACCESS_READ), -1);
    EXPECT_EQ(Host().Open(AsLex(folder), ACCESS_READ), -1);
    EXPECT_EQ(Host().Open(nullptr, ACCESS_READ), -1);
    EXPECT_EQ(Host().IsOpen(), 0);
}

TEST_F(LexStoreTest, OpenOnAnOpenObjectKeepsTheFirstDictionary) {
    OpenOnGeneral();
    const std::u16string other = m_dir.WriteFile("other.bin", "x");
    // After a successful open, Open returns 0 at once, so neither strict mock sees the second
    // path, whether it asks for read or read-write access.
    EXPECT_EQ(Host().Open(AsLex(other), ACCESS_READ), 0);  // no engine is asked
    EXPECT_EQ(Host().Open(AsLex(other), 0xC0000000), 0);
    EXPECT_EQ(Host().IsOpen(), 1);
}

// Close clears the open flag but keeps the active engine pointer, so later queries still go to the
// closed engine.
TEST_F(LexStoreTest, CloseKeepsTheEngineAndAReopenMayChooseTheOther) {
    OpenOnGeneral();
    EXPECT_CALL(m_store.General(), Close()).WillOnce(Return(LEX_OK));
    EXPECT_EQ(Host().Close(), 0);
    EXPECT_EQ(Host().IsOpen(), 0);

    // The closed engine still answers, and its refusal becomes -1, -2 or -3.
    EXPECT_CALL(m_store.General(), GetInfo(_)).WillOnce(Return(LEX_E_INVALIDFILE));
    EXPECT_CALL(m_store.General(), GetEntry(_, _, _, _)).WillOnce(Return(LEX_E_INVALIDFILE));
    EXPECT_CALL(m_store.General(), GetKey(_, _, _)).WillOnce(Return(LEX_E_INVALIDFILE));
    uint32_t value = 0;
    void* entry = nullptr;
    lex_char* key = nullptr;
    // GetInfo failing gives -1, GetEntry's failed size probe gives -2, and GetKey's failed probe
    // gives -1.
    EXPECT_EQ(Host().GetEntryCount(&value), -1);
    EXPECT_EQ(Host().GetEntry(0, nullptr, nullptr, 0, 0, &entry), -2);
    EXPECT_EQ(Host().GetKey(0, &key), -1);

    // IsOpen is 0 again, so Open makes the full choice: the read-only engine refuses and the
    // updatable one becomes active.
    EXPECT_CALL(m_store.General(), Open(_, _)).WillOnce(Return(LEX_E_INVALIDFILE));
    EXPECT_CALL(m_store.Update(), Open(_, ACCESS_READ)).WillOnce(Return(LEX_OK));
    EXPECT_EQ(Host().Open(AsLex(m_file), ACCESS_READ), 0);
    // Close released the cached info, so ReportInfo makes a zero-filled StoreInfo; this GetInfo
    // writes nothing, the count read is 0, and only the result code is checked.
    EXPECT_CALL(m_store.Update(), GetInfo(_)).WillOnce(Return(LEX_OK));
    EXPECT_EQ(Host().GetEntryCount(&value), 0);
}

TEST_F(LexStoreTest, CloseReportsTheEnginesFailure) {
    // No engine has been active, so Close only drops the cached info and returns 0 without an
    // engine call.
    EXPECT_EQ(Host().Close(), 0);  // no engine yet: nothing to close
    OpenOnGeneral();
    EXPECT_CALL(m_store.General(), Close()).WillOnce(Return(LEX_E_IO));
    // The open flag is cleared before the engine's Close runs, so the object reads as closed even
    // though the engine failed.
    EXPECT_EQ(Host().Close(), -1);
    EXPECT_EQ(Host().IsOpen(), 0);
}

// --- Index lists -----------------------------------------------------------------

using ListCall = std::function<int32_t(ILexStore&, int32_t*, uint32_t*)>;
// A named call into one of the three index-list slots, so one loop can put all three through the
// same checks.
struct ListOperation {
    const char* name;
    ListCall call;
};

// A namespace-scope string, so the pointer AsLex takes from it stays valid for every call in the
// table.
const std::u16string kPattern = u"ab*";

// All three pass start 7 and direction -1; the forwarding test expects exactly these values at the
// engine.
const ListOperation kListOperations[] = {
    {"FindWildcard",
     [](ILexStore& store, int32_t* count, uint32_t* indexes) {
         return store.FindWildcard(AsLex(kPattern), 7, -1, count, indexes);
     }},
    {"FindSimilar",
     [](ILexStore& store, int32_t* count, uint32_t* indexes) {
         return store.FindSimilar(AsLex(kPattern), 7, -1, count, indexes);
     }},
    {"GetNeighbours",
     [](ILexStore& store, int32_t* count, uint32_t* indexes) {
         return store.GetNeighbours(7, -1, count, indexes);
     }},
};

// ListArgumentsValid refuses a null count, a count of zero or less, a null index array and a
// missing engine with -1, and the strict mocks prove no engine call is made.
TEST_F(LexStoreTest, ListOperationsRefuseBadArgumentsWithoutAskingTheEngine) {
    uint32_t indexes[4] = {};
    for (const ListOperation& operation : kListOperations) {
        SCOPED_TRACE(operation.name);
        int32_t count = 4;
        // No engine is active yet, so even valid arguments give -1.
        EXPECT_EQ(operation.call(Host(), &count, indexes), -1) << "no engine";
    }
    OpenOnGeneral();
    for (const ListOperation& operation : kListOperations) {
        SCOPED_TRACE(operation.name);
        // Fresh values for each slot, because a refused call leaves count as it was.
        int32_t zero = 0, negative = -5, four = 4;
        EXPECT_EQ(operation.call(Host(), nullptr, indexes), -1);
        EXPECT_EQ(operation.call(Host(), &zero, indexes), -1);
        EXPECT_EQ(operation.call(Host(), &negative, indexes), -1);
        EXPECT_EQ(operation.call(Host(), &four, nullptr), -1);
    }
}

TEST_F(LexStoreTest, ListOperationsForwardEverythingAndMapErrors) {
    OpenOnGeneral();
    auto& engine = m_store.General();
    auto answer = [](int32_t* count, uint32_t* indexes) {
        // The engine gets the caller's count, 3, as the capacity of the index array.
        EXPECT_EQ(*count, 3);
        *count = 2;
        // The engine writes fewer indexes than the capacity; the slot passes the new count of 2
        // straight back to the caller.
        indexes[0] = 6;
        indexes[1] = 5;
        return LEX_OK;
    };
    // Each expectation answers first with the two indexes, then with an error code; the loop below
    // calls each slot twice in that order.
    EXPECT_CALL(engine, FindWildcard(Eq(kPattern), 7u, -1, _, _))
        .WillOnce([&](auto, auto, auto, int32_t* c, uint32_t* i) { return answer(c, i); })
        .WillOnce(Return(LEX_E_INVALIDARG));
    EXPECT_CALL(engine, FindSimilar(Eq(kPattern), 7u, -1, _, _))
        .WillOnce([&](auto, auto, auto, int32_t* c, uint32_t* i) { return answer(c, i); })
        .WillOnce(Return(LEX_E_NOTSUPPORTED));
    EXPECT_CALL(engine, GetNeighbours(7u, -1, _, _))
        .WillOnce([&](auto, auto, int32_t* c, uint32_t* i) { return answer(c, i); })
        .WillOnce(Return(LEX_E_BADINDEX));
    for (const ListOperation& operation : kListOperations) {
        SCOPED_TRACE(operation.name);
        int32_t count = 3;
        uint32_t indexes[3] = {};
        EXPECT_EQ(operation.call(Host(), &count, indexes), 0);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(indexes[0], 6u);
        EXPECT_EQ(indexes[1], 5u);
        // count is reset to the capacity, since the first call left 2 in it.
        count = 3;
        // Any engine result other than LEX_OK becomes -1, whatever the code.
        EXPECT_EQ(operation.call(Host(), &count, indexes), -1);
    }
}

// --- Information operations --------------------------------------------------------

TEST_F(LexStoreTest, InformationOperationsReportOneFieldEach) {
    using InfoCall = int32_t (ILexStore::*)(uint32_t*);
    // A member pointer to one info slot and the value that slot must report.
    struct Case {
        const char* name;
        InfoCall call;
        uint32_t expected;
    };
    const Case cases[] = {
        {"GetStoreId", &ILexStore::GetStoreId, 0xABCD1234},
        {"GetVersion", &ILexStore::GetVersion, 0x00020001},
        {"GetCollationMode", &ILexStore::GetCollationMode, 3},
        {"GetExtra", &ILexStore::GetExtra, 4},
        {"GetEntryCount", &ILexStore::GetEntryCount, 5},
        {"GetMaxKeyLength", &ILexStore::GetMaxKeyLength, 6},
        {"GetMaxEntrySize", &ILexStore::GetMaxEntrySize, 7},
        {"GetUserDataSize", &ILexStore::GetUserDataSize, 8},
    };
    for (const Case& c : cases) {
        uint32_t value = 99;
        // Without an engine every info slot returns -1 and leaves the caller's value at 99.
        EXPECT_EQ((Host().*c.call)(&value), -1) << c.name << " without an engine";
        EXPECT_EQ(value, 99u);
    }
    OpenOnGeneral();
    // Aggregate order fills storeId, version 1, subVersion 2, then 3 through 8 in field order, so
    // GetVersion must give 1 | (2 << 16) = 0x00020001.
    const StoreInfo info {0xABCD1234, 1, 2, 3, 4, 5, 6, 7, 8};
    // WillRepeatedly because each slot call asks the engine for the header afresh.
    EXPECT_CALL(m_store.General(), GetInfo(_))
        .WillRepeatedly(DoAll(SetArgPointee<0>(info), Return(LEX_OK)));
    for (const Case& c : cases) {
        uint32_t value = 0;
        EXPECT_EQ((Host().*c.call)(&value), 0) << c.name;
        EXPECT_EQ(value, c.expected) << c.name;
        // ReportInfo checks out before it asks the engine, so this call makes no GetInfo.
        EXPECT_EQ((Host().*c.call)(nullptr), -1) << c.name;
    }
    ::testing::Mock::VerifyAndClearExpectations(&m_store.General());
    // Once GetInfo fails, every info slot reports -1.
    EXPECT_CALL(m_store.General(), GetInfo(_)).WillRepeatedly(Return(LEX_E_IO));
    for (const Case& c : cases) {
        uint32_t value = 0;
        EXPECT_EQ((Host().*c.call)(&value), -1) << c.name;
    }
}

// --- Buffers handed to the host -----------------------------------------------------

TEST_F(LexStoreTest, GetEntryFramesTheEntryWithHeadAndTailRoom) {
    OpenOnGeneral();
    const std::string content = "entry text";
    const auto size = static_cast<uint32_t>(content.size());
    // The first call, with a null buffer, is the size probe; it reports 10 bytes and tag 0x55.
    EXPECT_CALL(m_store.General(), GetEntry(9u, nullptr, _, _))
        .WillOnce(DoAll(SetArgPointee<2>(size), SetArgPointee<3>(0x55u), Return(LEX_OK)));
    // The second call gets a pointer into the frame and the same capacity the probe reported.
    EXPECT_CALL(m_store.General(), GetEntry(9u, Ne(nullptr), _, _))
        .WillOnce([&](uint32_t, void* buffer, uint32_t* capacity, uint32_t*) {
            EXPECT_EQ(*capacity, size);
            std::memcpy(buffer, content.data(), size);
            return LEX_OK;
        });
    uint32_t tag = 0, total = 0;
    void* out = nullptr;
    // Head room 4 and tail room 2 around the 10-byte entry make a 16-byte frame with the entry at
    // offset 4.
    ASSERT_EQ(Host().GetEntry(9, &tag, &total, 4, 2, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(total, size + 6);
    EXPECT_EQ(tag, 0x55u);
    EXPECT_EQ(std::string(static_cast<char*>(out) + 4, size), content);
    // The frame came from the library's allocator, so it goes back through FreeBuffer.
    Host().FreeBuffer(out);
}

TEST_F(LexStoreTest, GetEntryResultCodes) {
    void* out = nullptr;
    // The engine check comes first and gives -1; engine failures below give -2.
    EXPECT_EQ(Host().GetEntry(0, nullptr, nullptr, 0, 0, &out), -1) << "no engine";
    OpenOnGeneral();
    auto& engine = m_store.General();

    // A failed size probe gives -2, and the second engine call never happens.
    EXPECT_CALL(engine, GetEntry(1u, nullptr, _, _)).WillOnce(Return(LEX_E_BADINDEX));
    EXPECT_EQ(Host().GetEntry(1, nullptr, nullptr, 0, 0, &out), -2);

    // Without an out pointer the sizes are still reported.
    EXPECT_CALL(engine, GetEntry(2u, nullptr, _, _))
        .WillOnce(DoAll(SetArgPointee<2>(10u), SetArgPointee<3>(3u), Return(LEX_OK)));
    uint32_t tag = 0, total = 0;
    // 10 + 1 + 1 = 12 goes to total and 3 to tag before the null out pointer ends the call with
    // -3.
    EXPECT_EQ(Host().GetEntry(2, &tag, &total, 1, 1, nullptr), -3);
    EXPECT_EQ(total, 12u);
    EXPECT_EQ(tag, 3u);

    // A frame whose size does not fit 32 bits is refused, not wrapped around.
    EXPECT_CALL(engine, GetEntry(3u, nullptr, _, _))
        .WillOnce(DoAll(SetArgPointee<2>(0xFFFFFFF0u), Return(LEX_OK)));
    // 0xFFFFFFF0 + 0x10 + 0x10 = 0x100000010, past UINT32_MAX, so GetEntry returns -2 before it
    // writes total or out.
    total = 0;
    EXPECT_EQ(Host().GetEntry(3, &tag, &total, 0x10, 0x10, &out), -2);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(out, nullptr);
}

TEST_F(LexStoreTest, GetKeyHandsOutAClearedCopyWithSlack) {
    lex_char* out = nullptr;
    // GetKey's missing-engine code is -3, unlike GetEntry's -1.
    EXPECT_EQ(Host().GetKey(0, &out), -3) << "no engine";
    OpenOnGeneral();
    auto& engine = m_store.General();
    const std::u16string key = u"word";
    // "word" plus its terminator in UTF-16 is (4 + 1) * 2 = 10 bytes.
    const uint32_t bytes = static_cast<uint32_t>((key.size() + 1) * 2);
    // Two probes: one for the call with a null out, which returns 0 after the probe alone, and one
    // before the real copy.
    EXPECT_CALL(engine, GetKey(4u, nullptr, _))
        .Times(2)
        .WillRepeatedly(DoAll(SetArgPointee<2>(bytes), Return(LEX_OK)));
    EXPECT_CALL(engine, GetKey(4u, Ne(nullptr), _))
        .WillOnce([&](uint32_t, char16_t* buffer, uint32_t* capacity) {
            EXPECT_EQ(*capacity, bytes);
            // The allocation is (B + 2) * 2 bytes, all zero before the copy.
            const char16_t* units = buffer;
            // bytes + 2 = 12 units is the whole (10 + 2) * 2 = 24-byte allocation, so every unit
            // is checked.
            for (uint32_t i = 0; i < bytes + 2; ++i) EXPECT_EQ(units[i], u'\0') << i;
            // Only the 8 bytes of the four letters are written; the cleared slack supplies the
            // terminator the comparison below relies on.
            std::memcpy(buffer, key.c_str(), bytes - 2);  // without its terminator
            return LEX_OK;
        });
    EXPECT_EQ(Host().GetKey(4, nullptr), 0);
    ASSERT_EQ(Host().GetKey(4, &out), 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(out)), key);
    Host().FreeBuffer(out);

    // A failed probe gives -1.
    EXPECT_CALL(engine, GetKey(5u, nullptr, _)).WillOnce(Return(LEX_E_BADINDEX));
    EXPECT_EQ(Host().GetKey(5, &out), -1);
}

TEST_F(LexStoreTest, GetUserDataLeavesThePointerAloneWhenThereIsNone) {
    // A sentinel the slot must not overwrite when it has nothing to hand out.
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(Host().GetUserData(&out), -1) << "no engine";
    OpenOnGeneral();
    auto& engine = m_store.General();
    // Three probes in order: size 0, a failure, then 3 bytes; the first two end the slot with 0
    // and no buffer.
    EXPECT_CALL(engine, GetUserData(nullptr, _))
        .WillOnce(DoAll(SetArgPointee<1>(0u), Return(LEX_OK)))
        .WillOnce(Return(LEX_E_IO))
        .WillOnce(DoAll(SetArgPointee<1>(3u), Return(LEX_OK)));
    EXPECT_EQ(Host().GetUserData(&out), 0);
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(Host().GetUserData(&out), 0);
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1234));

    // The fill is a separate expectation, told apart from the probes by its non-null buffer.
    EXPECT_CALL(engine, GetUserData(Ne(nullptr), _)).WillOnce([](void* buffer, uint32_t* size) {
        EXPECT_EQ(*size, 3u);
        std::memcpy(buffer, "xyz", 3);
        return LEX_OK;
    });
    ASSERT_EQ(Host().GetUserData(&out), 0);
    EXPECT_EQ(std::string(static_cast<char*>(out), 3), "xyz");
    Host().FreeBuffer(out);
}

TEST_F(LexStoreTest, FindStoresIndexAndMatchOnlyOnSuccess) {
    std::u16string key = u"Word";
    uint32_t index = 77, match = 77;
    // No engine: -3, and index and match keep 77.
    EXPECT_EQ(Host().Find(reinterpret_cast<lex_char*>(key.data()), &index, &match), -3);
    OpenOnGeneral();
    // Eq on a pointer compares addresses, so the engine must receive the caller's own buffer
    // rather than a copy.
    EXPECT_CALL(m_store.General(), Find(Eq(key.data()), _, _))
        .WillOnce(DoAll(SetArgPointee<1>(12u), SetArgPointee<2>(MatchIgnoringCase), Return(LEX_OK)))
        .WillOnce(DoAll(SetArgPointee<1>(13u), Return(LEX_E_NOTFOUND)));
    EXPECT_EQ(Host().Find(reinterpret_cast<lex_char*>(key.data()), &index, &match), 0);
    EXPECT_EQ(index, 12u);
    EXPECT_EQ(match, static_cast<uint32_t>(MatchIgnoringCase));
    EXPECT_EQ(Host().Find(reinterpret_cast<lex_char*>(key.data()), &index, &match), -1);
    EXPECT_EQ(index, 12u);
}

// --- Faults inside the engine stay inside the library --------------------------

// Whatever an engine throws, the host gets the slot's failure code.
TEST_F(LexStoreTest, NoExceptionLeavesASlot) {
    OpenOnGeneral();
    auto& engine = m_store.General();
    // One standard exception and one value not derived from std::exception; Guarded's catch-all
    // takes both.
    const std::function<void()> throwers[] = {[] { throw std::bad_alloc(); }, [] { throw 42; }};
    for (const auto& raise : throwers) {
        // A generic lambda that accepts any argument list, so one thrower can stand in for every
        // slot.
        auto thrower = [&](auto&&...) -> LexResult {
            raise();
            return LEX_OK;
        };
        EXPECT_CALL(engine, FindWildcard(_, _, _, _, _)).WillRepeatedly(thrower);
        EXPECT_CALL(engine, FindSimilar(_, _, _, _, _)).WillRepeatedly(thrower);
        EXPECT_CALL(engine, GetNeighbours(_, _, _, _)).WillRepeatedly(thrower);
        EXPECT_CALL(engine, GetUserData(_, _)).WillRepeatedly(thrower);
        EXPECT_CALL(engine, GetInfo(_)).WillRepeatedly(thrower);
        EXPECT_CALL(engine, GetEntry(_, _, _, _)).WillRepeatedly(thrower);
        EXPECT_CALL(engine, GetKey(_, _, _)).WillRepeatedly(thrower);
        EXPECT_CALL(engine, Find(_, _, _)).WillRepeatedly(thrower);

        std::u16string key = u"word";
        int32_t count = 4;
        uint32_t indexes[4] = {};
        uint32_t value = 0, index = 0, match = 0;
        void* buffer = nullptr;
        lex_char* text = nullptr;
        EXPECT_EQ(Host().FindWildcard(AsLex(key), 0, 1, &count, indexes), -1);
        EXPECT_EQ(Host().FindSimilar(AsLex(key), 0, 1, &count, indexes), -1);
        EXPECT_EQ(Host().GetNeighbours(0, 1, &count, indexes), -1);
        // GetUserData and GetEntry fail with -2, the other slots here with -1, matching each
        // slot's Guarded failure code.
        EXPECT_EQ(Host().GetUserData(&buffer), -2);
        EXPECT_EQ(Host().GetEntryCount(&value), -1);
        EXPECT_EQ(Host().GetEntry(0, nullptr, nullptr, 0, 0, &buffer), -2);
        EXPECT_EQ(Host().GetKey(0, &text), -1);
        EXPECT_EQ(Host().Find(reinterpret_cast<lex_char*>(key.data()), &index, &match), -1);
        // Each slot throws in its first engine call, before any buffer is allocated, so the out
        // pointers stay null.
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(text, nullptr);
        ::testing::Mock::VerifyAndClearExpectations(&engine);
    }
    // The open flag is cleared before the engine's Close throws, so the Open below is not refused
    // as a second open.
    EXPECT_CALL(engine, Close()).WillOnce([]() -> LexResult { throw std::bad_alloc(); });
    EXPECT_EQ(Host().Close(), -1);

    // A file that makes both engines throw is a file neither takes.
    EXPECT_CALL(engine, Open(_, _)).WillOnce([](auto&&...) -> LexResult { throw std::bad_alloc(); });
    // When the read-only engine throws, Guarded returns 0 from Open at once, so the updatable
    // engine is never asked.
    EXPECT_CALL(m_store.Update(), Open(_, _)).Times(0);
    EXPECT_EQ(Host().Open(AsLex(m_file), ACCESS_READ), 0);
    EXPECT_EQ(Host().IsOpen(), 0);
}

// When the engine fails to fill the buffer whose size it reported (a block
// that does not inflate, data past the file's end), the host never gets the
// unfilled buffer: the slot fails and the buffer is freed, or, where the
// slot can only succeed, the host gets zeros.
TEST_F(LexStoreTest, AFailedFillHandsOutNoStrayBytes) {
    OpenOnGeneral();
    auto& engine = m_store.General();
    // Writes 0xAB over the whole reported capacity, then fails, so any byte handed out would show
    // the pattern.
    auto scribble = [](auto, void* buffer, uint32_t* size, auto...) {
        std::memset(buffer, 0xAB, *size);
        return LEX_E_INVALIDFILE;
    };
    EXPECT_CALL(engine, GetEntry(1u, nullptr, _, _)).WillOnce(DoAll(SetArgPointee<2>(16u), Return(LEX_OK)));
    EXPECT_CALL(engine, GetEntry(1u, Ne(nullptr), _, _)).WillOnce(scribble);
    void* out = reinterpret_cast<void*>(0x1234);
    // A 16-byte entry with 2 bytes each side makes a 20-byte frame, freed when the fill fails; out
    // keeps its sentinel.
    EXPECT_EQ(Host().GetEntry(1, nullptr, nullptr, 2, 2, &out), -2);
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1234));

    // An 8-byte probe gives a cleared (8 + 2) * 2 = 20-byte allocation; the failed fill gives -1,
    // the buffer is freed and key keeps its sentinel.
    EXPECT_CALL(engine, GetKey(2u, nullptr, _)).WillOnce(DoAll(SetArgPointee<2>(8u), Return(LEX_OK)));
    EXPECT_CALL(engine, GetKey(2u, Ne(nullptr), _)).WillOnce([](uint32_t, char16_t* buffer, uint32_t* size) {
        std::memset(buffer, 0xAB, *size);
        return LEX_E_INVALIDFILE;
    });
    lex_char* key = reinterpret_cast<lex_char*>(0x1234);
    EXPECT_EQ(Host().GetKey(2, &key), -1);
    EXPECT_EQ(key, reinterpret_cast<lex_char*>(0x1234));

    EXPECT_CALL(engine, GetUserData(nullptr, _)).WillOnce(DoAll(SetArgPointee<1>(5u), Return(LEX_OK)));
    EXPECT_CALL(engine, GetUserData(Ne(nullptr), _)).WillOnce([](void* buffer, uint32_t* size) {
        std::memset(buffer, 0xAB, *size);
        return LEX_E_IO;
    });
    // GetUserData still succeeds, but the store clears the 5 bytes after the failed fill.
    ASSERT_EQ(Host().GetUserData(&out), 0);
    EXPECT_EQ(std::string(static_cast<char*>(out), 5), std::string(5, '\0'));
    Host().FreeBuffer(out);
}

// The fill's result decides whether the host gets the entry: an address
// entry whose placeholders could not take the address (LEX_E_NOTFOUND) was
// read whole and is handed out as it stands; any other failure is one.
TEST_F(LexStoreTest, OnlyAWholeEntryIsHandedOut) {
    OpenOnGeneral();
    auto& engine = m_store.General();
    // LEX_OK and LEX_E_NOTFOUND hand out the 6-byte frame of head 1, 4 bytes and tail 1; every
    // other fill result gives -2 and leaves out null.
    const struct {
        LexResult fill;
        int32_t result;
    } cases[] = {
        {LEX_OK, 0}, {LEX_E_NOTFOUND, 0}, {LEX_E_INVALIDFILE, -2}, {LEX_E_IO, -2}, {LEX_E_INVALIDARG, -2},
        {LEX_E_OUTOFMEMORY, -2},
    };
    for (const auto& c : cases) {
        EXPECT_CALL(engine, GetEntry(3u, nullptr, _, _)).WillOnce(DoAll(SetArgPointee<2>(4u), Return(LEX_OK)));
        EXPECT_CALL(engine, GetEntry(3u, Ne(nullptr), _, _)).WillOnce([&](uint32_t, void* buffer, uint32_t*, uint32_t*) {
            std::memcpy(buffer, "text", 4);
            return c.fill;
        });
        void* out = nullptr;
        // std::hex prints the fill code in hex in the failure message.
        EXPECT_EQ(Host().GetEntry(3, nullptr, nullptr, 1, 1, &out), c.result) << std::hex << c.fill;
        if (c.result == 0) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(std::string(static_cast<const char*>(out) + 1, 4), "text");
        } else {
            EXPECT_EQ(out, nullptr);
        }
        // For the failing rows out is null, and FreeBuffer of null is delete[] of null, which does
        // nothing.
        Host().FreeBuffer(out);
        ::testing::Mock::VerifyAndClearExpectations(&engine);
    }
}

// An entry whose frame cannot be allocated is a failure, never a success
// that leaves the host's pointer unset. (On a 64-bit system the allocation
// may well succeed; then the entry is handed out.)
TEST_F(LexStoreTest, AnEntryTooLargeToAllocateIsAFailure) {
    OpenOnGeneral();
    auto& engine = m_store.General();
    // 0xFFFFFFF0 + 8 + 4 = 0xFFFFFFFC fits in 32 bits, so the size check passes and the store
    // tries to allocate nearly 4 GiB.
    EXPECT_CALL(engine, GetEntry(1u, nullptr, _, _))
        .WillOnce(DoAll(SetArgPointee<2>(0xFFFFFFF0u), Return(LEX_OK)));
    // WillRepeatedly allows the fill to run once when the allocation succeeds, or not at all when
    // it fails.
    EXPECT_CALL(engine, GetEntry(1u, Ne(nullptr), _, _)).WillRepeatedly(Return(LEX_OK));
    void* out = nullptr;
    const int32_t result = Host().GetEntry(1, nullptr, nullptr, 8, 4, &out);
    // Either outcome is accepted, but only as a pair: -2 with out still null, or 0 with a frame.
    EXPECT_TRUE(result == -2 ? out == nullptr : result == 0 && out != nullptr) << result;
    Host().FreeBuffer(out);
}

TEST_F(LexStoreTest, ReservedSlotsAndNullBuffersDoNothing) {
    EXPECT_EQ(Host().Reserved1(), 0);
    EXPECT_EQ(Host().Reserved2(), 0);
    // delete[] of a null pointer does nothing, so FreeBuffer on null has no effect.
    Host().FreeBuffer(nullptr);
}

}  // namespace
}  // namespace lexstore
