// The library as the host sees it: loaded at run time, reached through its
// three exports and the table of virtual operations only.
#pragma once

#include "hostlib/library_loader.h"
#include "lexstore.h"

#include <gtest/gtest.h>

#include <string>

namespace lexstore::testing {

inline const lex_char* AsLex(const std::u16string& text) { return reinterpret_cast<const lex_char*>(text.c_str()); }
inline lex_char* AsLex(std::u16string& text) { return reinterpret_cast<lex_char*>(text.data()); }

class HostTest : public ::testing::Test {
protected:
    HostTest() : m_library(host::LexstoreLibraryName()) {}

    void SetUp() override {
        ASSERT_TRUE(m_library.Loaded()) << m_library.Error();
        initialize = m_library.Get<LexStoreInitializeFn>("Initialize");
        uninitialize = m_library.Get<LexStoreUninitializeFn>("Uninitialize");
        getService = m_library.Get<LexStoreGetServiceFn>("GetService");
        ASSERT_NE(initialize, nullptr);
        ASSERT_NE(uninitialize, nullptr);
        ASSERT_NE(getService, nullptr);
    }

    host::LibraryLoader m_library;
    LexStoreInitializeFn initialize = nullptr;
    LexStoreUninitializeFn uninitialize = nullptr;
    LexStoreGetServiceFn getService = nullptr;
};

}  // namespace lexstore::testing
