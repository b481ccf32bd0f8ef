// The C interface over real files: a compiled dictionary of the independent
// writer and an updatable store, looked up with UTF-8 text.
#include "lexstore_c.h"

#include "support/temp_dir.h"
#include "update/search_engine_update.h"
#include "writers/dictionary_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using lexstore::testing::TempDir;
using lexstore::writers::DictionaryEntry;
using lexstore::writers::Utf16Bytes;

// Keys in the dictionary's order: a case twin, letters outside A-Z.
std::vector<DictionaryEntry> Entries() {
    std::vector<uint8_t> padded = Utf16Bytes(u"coffee house", true);
    // These four bytes are two UTF-16 NUL units after "coffee house". They let the entry test
    // check that the text handed out stops before them.
    padded.insert(padded.end(), 4, 0);  // NULs after the text, as some makers leave
    return {
        {u"Apple", 1, Utf16Bytes(u"a company")},
        {u"apple", 2, Utf16Bytes(u"a fruit")},
        {u"caf\u00e9", 3, padded},
        {u"stra\u00dfe", 4, Utf16Bytes(u"a street \u2014 Stra\u00dfe")},
        {u"zebra", 5, Utf16Bytes(u"a striped horse")},
    };
}

// Turns a UTF-16 path from the temporary folder into the narrow string that the C interface takes.
std::string Utf8Path(const std::u16string& path) { return std::filesystem::path(path).string(); }

class CInterface : public ::testing::Test {
protected:
    void SetUp() override {
        lexstore::writers::DictionaryLayout layout;
        const std::string title = "Sample words";
        // "Sample words" is 12 bytes, which is the user_data_size and text that
        // ReportsHeaderAndUserData expects.
        layout.userData.assign(title.begin(), title.end());
        const std::vector<uint8_t> image = lexstore::writers::WriteDictionary(Entries(), layout);
        m_path = Utf8Path(m_dir.WriteFile("words.dic", std::string(image.begin(), image.end())));
        // Each test gets a freshly written dictionary and handle. In key order the indexes are 0
        // Apple, 1 apple, 2 café, 3 straße, 4 zebra.
        ASSERT_EQ(lexstore_open(m_path.c_str(), &m_dictionary), LEXSTORE_OK);
    }
    // This runs even when SetUp's open failed, which is harmless because lexstore_close ignores
    // null.
    void TearDown() override { lexstore_close(m_dictionary); }

    std::string Key(uint32_t index) {
        char* key = nullptr;
        // A readable placeholder takes the place of a failed key, so a bad index shows up as a
        // mismatch in the comparison and not as a read through a null pointer.
        if (lexstore_key(m_dictionary, index, &key) != LEXSTORE_OK) return "<none>";
        std::string copy = key;
        lexstore_free(key);
        return copy;
    }

    std::vector<std::string> Keys(const uint32_t* indexes, size_t count) {
        std::vector<std::string> keys;
        for (size_t i = 0; i < count; ++i) keys.push_back(Key(indexes[i]));
        return keys;
    }

    TempDir m_dir;
    std::string m_path;
    lexstore_dictionary* m_dictionary = nullptr;
};

TEST_F(CInterface, FindsUtf8WordsWithTheirMatchKind) {
    const struct {
        const char* word;
        int status;
        const char* key;
        int found;
    } cases[] = {
        {"apple", LEXSTORE_OK, "apple", LEXSTORE_FOUND_EXACT},
        {"APPLE", LEXSTORE_OK, "Apple", LEXSTORE_FOUND_IGNORING_CASE},
        {"caf\xc3\xa9", LEXSTORE_OK, "caf\xc3\xa9", LEXSTORE_FOUND_EXACT},
        {"stra\xc3\x9f" "e", LEXSTORE_OK, "stra\xc3\x9f" "e", LEXSTORE_FOUND_EXACT},
        {"banana", LEXSTORE_OK, "caf\xc3\xa9", LEXSTORE_FOUND_NEAREST},
        // Bytes that are not UTF-8 are refused, not looked up as U+FFFD.
        {"caf\xe9", LEXSTORE_ERROR_ARGUMENT, nullptr, 0},
        {nullptr, LEXSTORE_ERROR_ARGUMENT, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word != nullptr ? c.word : "(null)");
        // These values are sentinels, so an assertion would show it if the function left its
        // outputs unwritten.
        uint32_t index = 99;
        int found = -1;
        ASSERT_EQ(lexstore_find(m_dictionary, c.word, &index, &found), c.status);
        if (c.status != LEXSTORE_OK) continue;
        EXPECT_EQ(Key(index), c.key);
        EXPECT_EQ(found, c.found);
    }
}

TEST_F(CInterface, EntryTextComesAsUtf8WithoutTrailingNuls) {
    const struct {
        uint32_t index;
        const char* text;
        uint32_t tag;
    } cases[] = {
        {1, "a fruit", 2},
        {2, "coffee house", 3},
        {3, "a street \xe2\x80\x94 Stra\xc3\x9f" "e", 4},
    };
    for (const auto& c : cases) {
        char* text = nullptr;
        uint32_t tag = 0;
        ASSERT_EQ(lexstore_entry(m_dictionary, c.index, &text, &tag), LEXSTORE_OK);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(std::strlen(text), std::strlen(c.text));
        EXPECT_EQ(tag, c.tag);
        lexstore_free(text);
    }
    char* text = nullptr;
    // There are five entries, so index 5 is one past the last. The out pointer must be reset to
    // null even on failure.
    EXPECT_EQ(lexstore_entry(m_dictionary, 5, &text, nullptr), LEXSTORE_ERROR_BAD_INDEX);
    EXPECT_EQ(text, nullptr);
    char* key = nullptr;
    EXPECT_EQ(lexstore_key(m_dictionary, 5, &key), LEXSTORE_ERROR_BAD_INDEX);
    EXPECT_EQ(key, nullptr);
}

TEST_F(CInterface, ListsNeighboursPatternsAndSimilarKeys) {
    uint32_t indexes[8] = {};
    size_t count = 0;
    // With start 1 (apple), direction +1 and room for 2, the result is indexes 2 and 3. The start
    // itself is not included.
    ASSERT_EQ(lexstore_neighbours(m_dictionary, 1, 1, indexes, 2, &count), LEXSTORE_OK);
    EXPECT_EQ(Keys(indexes, count), (std::vector<std::string> {"caf\xc3\xa9", "stra\xc3\x9f" "e"}));

    // The pattern's é arrives as UTF-8 and must match after conversion. "?pple" matches both case
    // twins because letter case is ignored.
    ASSERT_EQ(lexstore_wildcard(m_dictionary, "*\xc3\xa9", 0, 1, indexes, 8, &count), LEXSTORE_OK);
    EXPECT_EQ(Keys(indexes, count), (std::vector<std::string> {"caf\xc3\xa9"}));
    ASSERT_EQ(lexstore_wildcard(m_dictionary, "?pple", 0, 1, indexes, 8, &count), LEXSTORE_OK);
    EXPECT_EQ(Keys(indexes, count), (std::vector<std::string> {"Apple", "apple"}));

    // Each of these words is one edit from a key: replacing n with e gives straße, and exchanging
    // the neighbours a and r gives zebra.
    ASSERT_EQ(lexstore_similar(m_dictionary, "stra\xc3\x9fn", 0, 1, indexes, 8, &count), LEXSTORE_OK);
    EXPECT_EQ(Keys(indexes, count), (std::vector<std::string> {"stra\xc3\x9f" "e"}));
    ASSERT_EQ(lexstore_similar(m_dictionary, "zebar", 0, 1, indexes, 8, &count), LEXSTORE_OK);
    EXPECT_EQ(Keys(indexes, count), (std::vector<std::string> {"zebra"}));

    // A capacity of 0, a bad direction and bad text are the caller's errors.
    EXPECT_EQ(lexstore_wildcard(m_dictionary, "*", 0, 1, indexes, 0, &count), LEXSTORE_ERROR_ARGUMENT);
    EXPECT_EQ(lexstore_wildcard(m_dictionary, "*", 0, 0, indexes, 8, &count), LEXSTORE_ERROR_ARGUMENT);
    // count is 0 because the engine refused direction 0. The capacity-0 call before it returned
    // without touching count.
    EXPECT_EQ(count, 0u);
    // A lone 0xFF byte is not valid UTF-8.
    EXPECT_EQ(lexstore_similar(m_dictionary, "\xff", 0, 1, indexes, 8, &count), LEXSTORE_ERROR_ARGUMENT);
}

TEST_F(CInterface, ReportsHeaderAndUserData) {
    lexstore_info info {};
    ASSERT_EQ(lexstore_get_info(m_dictionary, &info), LEXSTORE_OK);
    EXPECT_EQ(info.entry_count, 5u);
    EXPECT_EQ(info.store_id, 0x5EED0001u);
    EXPECT_EQ(info.user_data_size, 12u);
    void* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(lexstore_user_data(m_dictionary, &data, &size), LEXSTORE_OK);
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), "Sample words");
    lexstore_free(data);
}

TEST(CInterfaceOpen, NamesWhyAFileCannotBeOpened) {
    TempDir dir;
    const std::string folder = dir.Path().string();
    const std::string garbage = Utf8Path(dir.WriteFile("garbage.dic", std::string(200, 'x')));
    const std::string missing = (dir.Path() / "missing.dic").string();
    const struct {
        const char* path;
        int status;
    } cases[] = {
        {nullptr, LEXSTORE_ERROR_ARGUMENT},
        {"\xc3", LEXSTORE_ERROR_ARGUMENT},
        {missing.c_str(), LEXSTORE_ERROR_NO_FILE},
        {folder.c_str(), LEXSTORE_ERROR_NO_FILE},
        {garbage.c_str(), LEXSTORE_ERROR_NOT_DICTIONARY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path != nullptr ? c.path : "(null)");
        // A non-null sentinel that is not a handle, so that the expectation below proves
        // lexstore_open writes null on every failure.
        lexstore_dictionary* dictionary = reinterpret_cast<lexstore_dictionary*>(&dir);
        EXPECT_EQ(lexstore_open(c.path, &dictionary), c.status);
        EXPECT_EQ(dictionary, nullptr);
    }
    // Without somewhere to put a handle, the call is refused before the path is even read.
    EXPECT_EQ(lexstore_open(missing.c_str(), nullptr), LEXSTORE_ERROR_ARGUMENT);
    lexstore_close(nullptr);
    lexstore_free(nullptr);
}

TEST(CInterfaceOpen, OpensAnUpdatableStoreReadOnly) {
    TempDir dir;
    const std::u16string path = dir.PathOf("notes.dat");
    {
        // The block ends the writer's life before the file is opened again through the C
        // interface.
        lexstore::CSearchEngineUpdate writer;
        ASSERT_EQ(writer.Open(path.c_str(), lexstore::ACCESS_READ | lexstore::ACCESS_WRITE), LEX_OK);
        const std::vector<uint8_t> text = Utf16Bytes(u"na\u00efve note");
        uint32_t index = 0;
        ASSERT_EQ(writer.AddEntry(u"na\u00efve", &index, text.data(), static_cast<uint32_t>(text.size()), 7), LEX_OK);
        ASSERT_EQ(writer.Flush(), LEX_OK);
    }
    lexstore_dictionary* dictionary = nullptr;
    ASSERT_EQ(lexstore_open(Utf8Path(path).c_str(), &dictionary), LEXSTORE_OK);
    uint32_t index = 0;
    int found = -1;
    ASSERT_EQ(lexstore_find(dictionary, "na\xc3\xafve", &index, &found), LEXSTORE_OK);
    EXPECT_EQ(found, LEXSTORE_FOUND_EXACT);
    char* text = nullptr;
    uint32_t tag = 0;
    ASSERT_EQ(lexstore_entry(dictionary, index, &text, &tag), LEXSTORE_OK);
    EXPECT_STREQ(text, "na\xc3\xafve note");
    EXPECT_EQ(tag, 7u);
    lexstore_free(text);
    // A store offers no pattern search.
    uint32_t indexes[4];
    size_t count = 0;
    // The handle opened the file as a store, and for a store, pattern search comes back as
    // LEXSTORE_ERROR_UNSUPPORTED.
    EXPECT_EQ(lexstore_wildcard(dictionary, "*", 0, 1, indexes, 4, &count), LEXSTORE_ERROR_UNSUPPORTED);
    lexstore_close(dictionary);
}

TEST(CInterfaceStatus, EveryStatusHasItsOwnText) {
    std::set<std::string> texts;
    // Steps from LEXSTORE_OK (0) down to LEXSTORE_ERROR_UNSUPPORTED (-8), which is nine statuses.
    // A set of nine distinct texts proves that no two statuses share a text.
    for (int status = LEXSTORE_OK; status >= LEXSTORE_ERROR_UNSUPPORTED; --status) {
        texts.insert(lexstore_status_text(status));
    }
    EXPECT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts.count("unknown status"), 0u);
    EXPECT_STREQ(lexstore_status_text(-100), "unknown status");
}

}  // namespace
