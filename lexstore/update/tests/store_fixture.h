// An updatable store as its tests drive it: an engine with helpers that
// add, read and list, and the whole content as its readers see it.
#pragma once

#include "update/search_engine_update.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace lexstore::testing {

// The access value the tests pass for a writable open, and the default of Store.
constexpr uint32_t kReadWrite = 0xC0000000;

// A file that cannot be opened yields an empty vector.
inline std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything a store holds, as its readers see it.
struct Content {
    // Holds key, data and tag, for readable entries only; Read leaves out any entry whose data
    // does not read.
    std::vector<std::tuple<std::u16string, std::string, uint32_t>> entries;  // in index order
    std::string userData;
    // Entries are compared in order, so two stores holding the same entries in a different index
    // order are not equal.
    bool operator==(const Content&) const = default;
};

class Store {
public:
    // The open is not asserted here: tests check OpenResult, and a store whose open failed is
    // still checked for broken invariants when it goes.
    explicit Store(const std::u16string& path, uint32_t access = kReadWrite,
                   const platform::Environment& environment = {})
        : m_engine(environment) {
        m_result = m_engine.Open(path.c_str(), access);
    }
    // Every test's store keeps the engine's invariants to its end.
    ~Store() { EXPECT_EQ(m_engine.BrokenInvariant(), ""); }
    LexResult OpenResult() const { return m_result; }
    CSearchEngineUpdate& operator*() { return m_engine; }
    CSearchEngineUpdate* operator->() { return &m_engine; }

    // A failed add is recorded but does not stop the test; it returns the index as 0.
    uint32_t Add(const std::u16string& key, const std::string& data, uint32_t tag = 0) {
        uint32_t index = 0;
        EXPECT_EQ(m_engine.AddEntry(key.c_str(), &index, data.data(), static_cast<uint32_t>(data.size()), tag), LEX_OK)
            << std::string(key.begin(), key.end());
        return index;
    }
    std::u16string Key(uint32_t index) {
        char16_t buffer[256] = {};
        uint32_t size = sizeof buffer;
        return m_engine.GetKey(index, buffer, &size) == LEX_OK ? std::u16string(buffer) : u"<none>";
    }
    // The first call, with no buffer, learns only the size; the second call fills the string.
    std::string Data(uint32_t index, uint32_t* tag = nullptr) {
        uint32_t size = 0, t = 0;
        if (m_engine.GetEntry(index, nullptr, &size, &t) != LEX_OK) return "<none>";
        std::string data(size, '\0');
        EXPECT_EQ(m_engine.GetEntry(index, data.data(), &size, &t), LEX_OK);
        if (tag != nullptr) *tag = t;
        return data;
    }
    std::pair<LexResult, std::pair<uint32_t, uint32_t>> Find(const std::u16string& key) {
        std::u16string probe = key;
        // The outputs start at 99, so that a value the engine leaves unset shows up instead of
        // looking like index 0.
        uint32_t index = 99, match = 99;
        const LexResult result = m_engine.Find(probe.data(), &index, &match);
        return {result, {index, match}};
    }
    Content Read() {
        EXPECT_EQ(m_engine.BrokenInvariant(), "");
        Content content;
        StoreInfo info {};
        EXPECT_EQ(m_engine.GetInfo(&info), LEX_OK);
        // Every index below entryCount is tried, so entries that do not read are skipped rather
        // than ending the walk.
        for (uint32_t i = 0; i < info.entryCount; ++i) {
            uint32_t tag = 0;
            const std::string data = Data(i, &tag);
            if (data != "<none>") content.entries.emplace_back(Key(i), data, tag);
        }
        uint32_t size = 0;
        // The size is asked for first and then the bytes, as Data does.
        EXPECT_EQ(m_engine.GetUserData(nullptr, &size), LEX_OK);
        content.userData.resize(size);
        EXPECT_EQ(m_engine.GetUserData(content.userData.data(), &size), LEX_OK);
        return content;
    }

private:
    CSearchEngineUpdate m_engine;
    LexResult m_result;
};

}  // namespace lexstore::testing
