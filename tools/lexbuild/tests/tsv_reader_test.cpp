// The TSV reader: entries, tags, escapes and the lines it refuses.
#include "lexbuild/source_readers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/utf.h"
#include "lexbuild/tests/source_test_files.h"
#include "support/temp_dir.h"

namespace lexbuild {
namespace {

using lexstore::testing::TempDir;
using lexstore::tools::Utf16ToUtf8;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The file mixes a byte order mark, CRLF and LF breaks, two blank lines and a last line with no
// break. Blank lines give no entries, and "apple" and "Apple" stay two entries because keys are
// compared case by case. Content comes back as UTF-16 little-endian bytes, and the tag 0x10 is
// read as 16.
TEST(TsvSource, ReadsEntriesInFileOrder) {
    TempDir dir;
    const std::string path = Write(dir, "source.tsv",
                                   "\xEF\xBB\xBF"
                                   "apple\t1\tred fruit\r\n"
                                   "\n"
                                   "\r\n"
                                   "caf\xC3\xA9\t0x10\t\xE4\xB8\xAD\xF0\x9F\x98\x80\n"
                                   "Apple\t2\tagain");
    std::vector<SourceEntry> entries;
    InputErrors error;
    ASSERT_TRUE(ReadTsvSource(path, &entries, &error)) << error.Text();

    // Spelled out byte by byte: a big-endian or surrogate mistake in the
    // encoder would show here even if a helper shared it.
    const std::vector<uint8_t> nonBmp = {0x2D, 0x4E, 0x3D, 0xD8, 0x00, 0xDE};
    // Entries are expected in the order their lines appear in the file, not sorted by key.
    const std::vector<EntryTuple> expected = {
        {u"apple", 1, Le(u"red fruit")},
        {u"caf\u00E9", 16, nonBmp},
        {u"Apple", 2, Le(u"again")},
    };
    EXPECT_EQ(AsTuples(entries), expected);
}

TEST(TsvSource, OpensAPathWithNonAsciiCharacters) {
    TempDir dir;
    const std::filesystem::path file = dir.Path() / std::filesystem::path(u8"w\u00F6rter \u4E2D.tsv");
    std::ofstream(file, std::ios::binary) << "k\t1\tv\n";
    std::vector<SourceEntry> entries;
    InputErrors error;
    ASSERT_TRUE(ReadTsvSource(Utf16ToUtf8(file.u16string()), &entries, &error)) << error.Text();
    EXPECT_EQ(AsTuples(entries), (std::vector<EntryTuple> {{u"k", 1, Le(u"v")}}));
}

TEST(TsvSource, ReadsTagsInDecimalAndHexadecimal) {
    struct Case {
        std::string text;
        uint32_t tag;
    };
    // The cases cover leading zeros, the largest 32-bit value, mixed-case hex digits, an uppercase
    // X, and a hex number with more than eight digits that still fits because the extra digits are
    // zeros.
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"007", 7},
        {"4294967295", 0xFFFFFFFF},
        {"0x0", 0},
        {"0xff", 0xFF},
        {"0xDEADbeef", 0xDEADBEEF},
        {"0X10", 0x10},
        {"0x00000000FFFFFFFF", 0xFFFFFFFF},
    };
    std::string source;
    // Each key takes the length of the source built so far, which keeps keys distinct so that no
    // duplicate handling comes into play. The first line "k0\t0\tv\n" is 7 bytes long, so the
    // second key is "k7".
    for (const Case& c : cases) source += "k" + std::to_string(source.size()) + "\t" + c.text + "\tv\n";
    TempDir dir;
    const std::string path = Write(dir, "tags.tsv", source);
    std::vector<SourceEntry> entries;
    InputErrors error;
    ASSERT_TRUE(ReadTsvSource(path, &entries, &error)) << error.Text();
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i) {
        // Entries come back in case order, so index i matches cases[i].
        EXPECT_EQ(entries[i].tag, cases[i].tag) << cases[i].text;
    }
}

TEST(TsvSource, UnescapesContent) {
    struct Case {
        std::string written;
        std::u16string content;
    };
    const Case cases[] = {
        {"plain", u"plain"},
        {"a\\nb", u"a\nb"},
        {"\\tindented", u"\tindented"},
        {"back\\\\slash", u"back\\slash"},
        // An escaped backslash must not start a second escape.
        {"\\\\n", u"\\n"},
        {"tail\\\\", u"tail\\"},
        {"\\\\\\t", u"\\\t"},
    };
    std::string source;
    // Same trick as in the tag test: the running source length makes every key unique.
    for (const Case& c : cases) source += "k" + std::to_string(source.size()) + "\t1\t" + c.written + "\n";
    TempDir dir;
    const std::string path = Write(dir, "escapes.tsv", source);
    std::vector<SourceEntry> entries;
    InputErrors error;
    ASSERT_TRUE(ReadTsvSource(path, &entries, &error)) << error.Text();
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].content, Le(cases[i].content)) << cases[i].written;
    }
}

TEST(TsvSource, TwoFieldsAreKeyAndContentWithTagZero) {
    TempDir dir;
    // With exactly one tab, the second field is content. "fig\t" therefore gets empty content, and
    // "cherry\t12" keeps "12" as text.
    const std::string path = Write(dir, "two.tsv", "apple\ta fruit\nbanana\t7\tlong\nfig\t\ncherry\t12\n");
    std::vector<SourceEntry> entries;
    InputErrors error;
    ASSERT_TRUE(ReadTsvSource(path, &entries, &error)) << error.Text();
    const std::vector<EntryTuple> expected = {
        {u"apple", 0, Le(u"a fruit")},
        {u"banana", 7, Le(u"long")},
        {u"fig", 0, Le(u"")},
        {u"cherry", 0, Le(u"12")},  // two fields: a number is content, not a tag
    };
    EXPECT_EQ(AsTuples(entries), expected);
}

TEST(TsvSource, RejectsBadLinesNamingTheLine) {
    struct Case {
        std::string line;
        std::string mentions;
    };
    // Each case pairs a bad line with a phrase its message must contain. "k\ta fruit\tx" has three
    // fields, so its non-numeric middle field is read as a bad tag.
    const Case cases[] = {
        {"no tabs at all", "no tab"},
        {"k\t1\tx\ty", "more than 3 fields"},
        {"k\ta fruit\tx", "the middle one is the tag"},  // a content tab written as a tab
        {"k\t\tx", "bad tag"},
        {"k\t12a\tx", "bad tag"},
        {"k\t-1\tx", "bad tag"},
        {"k\t+1\tx", "bad tag"},
        {"k\t 1\tx", "bad tag"},
        {"k\t0x\tx", "bad tag"},
        {"k\t0xg\tx", "bad tag"},
        {"k\t0x0x1\tx", "bad tag"},
        {"k\t4294967296\tx", "32 bits"},
        {"k\t0x100000000\tx", "32 bits"},
        {"k\t1\ta\\qb", "unknown escape \\q"},
        {"k\t1\tend\\", "backslash at the end"},
        {"\xFFk\t1\tx", "UTF-8 in the key"},
        {"\t7\tx", "empty key"},
        {"\tx", "empty key"},
        {"k\t1\t\xC3(", "UTF-8 in the content"},
        {"k\t1\t\xED\xA0\x80", "UTF-8 in the content"},  // an encoded surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case gets a fresh directory and file. A good line comes before the bad one and
        // another good line after it, so the check confirms that one bad line fails the whole
        // read.
        TempDir dir;
        // The empty line still counts, so the bad line is line 3.
        const std::string path =
            Write(dir, "bad.tsv", "good\t1\tx\n\n" + c.line + "\nlater\t2\ty\n");
        std::vector<SourceEntry> entries;
        InputErrors error;
        // Only the return value and the message are checked, not what was left in entries.
        EXPECT_FALSE(ReadTsvSource(path, &entries, &error));
        // The message starts with the path and the line number, in the form "path:3: ".
        EXPECT_THAT(error.Text(), StartsWith(path + ":3: "));
        EXPECT_THAT(error.Text(), HasSubstr(c.mentions));
    }
}

}  // namespace
}  // namespace lexbuild
