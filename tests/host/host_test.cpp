// A host's view of the library: only the three exports and ILexStore.
#include "lexstore.h"
#include "library_loader.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace lexstore::testing {
namespace {

using lexstore::host::LexstoreLibraryName;
using lexstore::host::LibraryLoader;

const lex_char* AsLex(const std::u16string& text) {
    return reinterpret_cast<const lex_char*>(text.c_str());
}

class HostTest : public ::testing::Test {
protected:
    HostTest() : m_library(LexstoreLibraryName()) {}

    void SetUp() override {
        ASSERT_TRUE(m_library.Loaded()) << m_library.Error();
        initialize = m_library.Get<LexStoreInitializeFn>("Initialize");
        uninitialize = m_library.Get<LexStoreUninitializeFn>("Uninitialize");
        getService = m_library.Get<LexStoreGetServiceFn>("GetService");
        ASSERT_NE(initialize, nullptr);
        ASSERT_NE(uninitialize, nullptr);
        ASSERT_NE(getService, nullptr);
    }

    LibraryLoader m_library;
    LexStoreInitializeFn initialize = nullptr;
    LexStoreUninitializeFn uninitialize = nullptr;
    LexStoreGetServiceFn getService = nullptr;
};

TEST_F(HostTest, ExportsResolveByPlainName) {
    // Decorated names must not be what the library exports.
    EXPECT_EQ(m_library.Resolve("_Initialize"), nullptr);
    EXPECT_EQ(m_library.Resolve("GetService@4"), nullptr);
}

TEST_F(HostTest, DrivesAStoreThroughTheVirtualTable) {
    EXPECT_EQ(getService(nullptr), -2);

    ASSERT_EQ(initialize(), 0);
    ILexStore* store = nullptr;
    ASSERT_EQ(getService(&store), 0);
    ASSERT_NE(store, nullptr);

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
    EXPECT_EQ(store->Open(AsLex(text), LEXSTORE_ACCESS_READ), 0);
    EXPECT_EQ(store->IsOpen(), 0);
    EXPECT_EQ(store->Close(), 0);

    // Two Initialize calls need two Uninitialize calls; until the last one
    // the object stays usable.
    ASSERT_EQ(initialize(), 0);
    EXPECT_EQ(uninitialize(), 0);
    EXPECT_EQ(store->IsOpen(), 0);
    EXPECT_EQ(uninitialize(), 0);  // releases every object
    EXPECT_EQ(uninitialize(), 0);  // count already 0: nothing happens
}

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
