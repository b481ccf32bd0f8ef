/*
 * Tests that a dictionary description survives EncodeDescription followed by DecodeDescription
 * unchanged. The encoded text is a versioned header followed by one "name: value" line per field.
 * DecodeDescription must give no description for any user data it does not recognise as that
 * layout.
 */
#include "common/dictionary_description.h"

#include <gtest/gtest.h>

namespace lexstore::tools {
namespace {

// Each field may hold newlines, tabs, backslashes, non-ASCII UTF-8 or nothing at all, and a case
// passes only if all three fields come back exactly.
TEST(DictionaryDescription, RoundTripsAnyText) {
    const DictionaryDescription cases[] = {
        {"WordNet 3.0", "https://example.org/wn", "line one\nline two\tand a tab\\ and a backslash"},
        {"\xE8\xAF\x8D\xE5\x85\xB8 \xC3\xA9t\xC3\xA9", "", ""},
        {"", "", "only a description\n"},
        {"ends with a backslash \\", "", "\n\n"},
        {"", "", ""},
    };
    for (const DictionaryDescription& c : cases) {
        const auto decoded = DecodeDescription(EncodeDescription(c));
        ASSERT_TRUE(decoded) << c.title;
        EXPECT_EQ(decoded->title, c.title);
        EXPECT_EQ(decoded->url, c.url);
        EXPECT_EQ(decoded->description, c.description);
    }
}

TEST(DictionaryDescription, IsReadableTextWithOneLinePerField) {
    // The empty url gets no line at all, and the newline in the description is written as
    // backslash and n, so each field keeps to one line.
    EXPECT_EQ(EncodeDescription({"Jargon", "", "a\nb"}),
              "lexstore-description 1\ntitle: Jargon\ndescription: a\\nb\n");
}

// A field name unknown to version 1 is passed over, so the known fields still decode.
TEST(DictionaryDescription, SkipsFieldsOfLaterVersions) {
    const auto decoded = DecodeDescription("lexstore-description 1\nlicence: GPL\ntitle: T\n");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->title, "T");
}

TEST(DictionaryDescription, OtherUserDataIsNoDescription) {
    const char* const cases[] = {
        "",
        "v1\n",
        "settings",
        "lexstore-description 2\ntitle: T\n",            // a layout this version cannot read
        "lexstore-description 1x\ntitle: T\n",
        "lexstore-description 1\ntitle T\n",              // no separator
        "lexstore-description 1\ntitle: bad \\q escape\n",
        "lexstore-description 1\ntitle: \xC3\n",          // not UTF-8
    };
    // A wrong header, a line without the separator, an unknown escape or bytes that are not UTF-8
    // each make the whole decode fail, rather than giving a partial result.
    for (const char* c : cases) EXPECT_FALSE(DecodeDescription(c)) << c;
}

}  // namespace
}  // namespace lexstore::tools
