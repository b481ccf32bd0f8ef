// The module's reference count and registry, with the real engines behind
// the store objects.
#include "service/module.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace lexstore {
namespace {

using lexstore::testing::TempDir;

class ModuleTest : public ::testing::Test {
protected:
    // Every test leaves the module as it was loaded: count 0, no objects.
    void TearDown() override {
        // Calling Uninitialize at count 0 does nothing, so eight calls bring any count up to eight
        // back to zero. The Initialize and Uninitialize pair then takes the count from one to
        // zero, the step that frees every registered object.
        for (int i = 0; i < 8; ++i) ModuleUninitialize();
        ModuleInitialize();
        ModuleUninitialize();
        ASSERT_EQ(RegisteredStoreCount(), 0u);
    }
};

TEST_F(ModuleTest, GetServiceWithoutAnOutPointerCreatesNothing) {
    // A null out pointer gives -2, and no object is registered.
    EXPECT_EQ(ModuleGetService(nullptr), -2);
    EXPECT_EQ(RegisteredStoreCount(), 0u);
}

TEST_F(ModuleTest, ObjectsLiveUntilTheLastUninitialize) {
    ILexStore* first = nullptr;
    ILexStore* second = nullptr;
    ASSERT_EQ(ModuleGetService(&first), 0);  // no Initialize needed
    ASSERT_EQ(ModuleGetService(&second), 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(RegisteredStoreCount(), 2u);

    // At count 0 the call returns 0 and leaves both objects registered.
    EXPECT_EQ(ModuleUninitialize(), 0) << "count 0: nothing happens";
    EXPECT_EQ(RegisteredStoreCount(), 2u);

    EXPECT_EQ(ModuleInitialize(), 0);
    EXPECT_EQ(ModuleInitialize(), 0);
    // Two Initializes and one Uninitialize leave the count at one, so the objects survive.
    EXPECT_EQ(ModuleUninitialize(), 0);
    EXPECT_EQ(RegisteredStoreCount(), 2u);
    EXPECT_EQ(first->IsOpen(), 0);  // still a live object

    // This call takes the count from one to zero and empties the registry.
    EXPECT_EQ(ModuleUninitialize(), 0);
    EXPECT_EQ(RegisteredStoreCount(), 0u);

    // A later GetService starts a new registry.
    ILexStore* third = nullptr;
    ASSERT_EQ(ModuleGetService(&third), 0);
    EXPECT_EQ(RegisteredStoreCount(), 1u);
}

TEST_F(ModuleTest, AFreshObjectHasNoEngine) {
    ILexStore* store = nullptr;
    ASSERT_EQ(ModuleGetService(&store), 0);
    uint32_t value = 0;
    EXPECT_EQ(store->IsOpen(), 0);
    // With nothing open, the count and version calls give -1 and GetKey gives -3, while Close
    // still succeeds.
    EXPECT_EQ(store->GetEntryCount(&value), -1);
    EXPECT_EQ(store->GetVersion(&value), -1);
    lex_char* key = nullptr;
    EXPECT_EQ(store->GetKey(0, &key), -3);
    EXPECT_EQ(store->Close(), 0);
}

TEST_F(ModuleTest, AFileNeitherEngineTakesLeavesTheObjectClosed) {
    TempDir dir;
    const std::u16string path = dir.WriteFile("not-a-dictionary.txt", "hello");
    ILexStore* store = nullptr;
    ASSERT_EQ(ModuleGetService(&store), 0);
    // Open reports 0 for a file neither engine takes, yet the object stays closed; only a missing
    // file gives -1.
    EXPECT_EQ(store->Open(reinterpret_cast<const lex_char*>(path.c_str()), ACCESS_READ), 0);
    EXPECT_EQ(store->IsOpen(), 0);
    const std::u16string missing = dir.PathOf("missing.dic");
    EXPECT_EQ(store->Open(reinterpret_cast<const lex_char*>(missing.c_str()), ACCESS_READ), -1);
}

}  // namespace
}  // namespace lexstore
