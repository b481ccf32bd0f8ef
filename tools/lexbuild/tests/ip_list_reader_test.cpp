// The IP-list reader: ranges in their three forms, gaps, overlaps and the lines it refuses.
#include "lexbuild/source_readers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexbuild/tests/source_test_files.h"
#include "support/temp_dir.h"

namespace lexbuild {
namespace {

using lexstore::testing::TempDir;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(IpRanges, SortsRangesByStart) {
    TempDir dir;
    const std::string path = Write(dir, "ranges.txt",
                                   "10.0.0.0\tten\n"
                                   "1.2.3.4\tone two\r\n"
                                   "\n"
                                   "255.255.255.255\tlast\n"
                                   "0.0.0.0\tfirst\n"
                                   "192.168.1.0\tpriv\xC3\xA9\n");
    std::vector<IpRange> ranges;
    InputErrors error;
    // ASSERT rather than EXPECT, so that a failed read stops the test before the vectors are
    // compared; the reader's message is printed with the failure.
    ASSERT_TRUE(ReadIpRanges(path, &ranges, &error)) << error.Text();
    // Only start and text are compared, paired so that a mismatch shows which entry differs.
    std::vector<std::pair<uint32_t, std::u16string>> got;
    for (const IpRange& range : ranges) got.emplace_back(range.start, range.text);
    const std::vector<std::pair<uint32_t, std::u16string>> expected = {
        {0x00000000, u"first"},
        {0x01020304, u"one two"},
        {0x0A000000, u"ten"},
        {0xC0A80100, u"priv\u00E9"},
        {0xFFFFFFFF, u"last"},
    };
    EXPECT_EQ(got, expected);
}

// The bad lines cover an octet over 255, too few or too many octets, an empty octet, a leading
// space or zero, letters, a signed octet, no tab or a space in its place, text that is not UTF-8,
// and a range that ends before it starts or is cut short. They also cover a block whose address is
// not its first, a prefix over 32, and an empty, zero-led, signed or doubled prefix.
TEST(IpRanges, RejectsBadLinesNamingTheLine) {
    const std::string cases[] = {
        "256.0.0.0\tx",
        "1.2.3.256\tx",
        "1.2.3\tx",
        "1.2.3.4.5\tx",
        "1..3.4\tx",
        ".1.2.3\tx",
        "1.2.3.\tx",
        "\tx",
        "a.b.c.d\tx",
        "1.2.3.4a\tx",
        "1.2.3.-4\tx",
        " 1.2.3.4\tx",
        "01.2.3.4\tx",
        "99999999999.0.0.0\tx",
        "1.2.3.4",
        "1.2.3.4 x",
        "1.2.3.4\t\xFF",
        "1.2.3.4-1.2.3.3\tx",    // ends before it starts
        "1.2.3.4-\tx",
        "1.2.3.4-1.2.3\tx",
        "1.2.3.4 - 1.2.3.9\tx",
        "-1.2.3.4\tx",
        "1.2.3.4/24\tx",         // not the block's first address
        "1.2.3.0/33\tx",
        "1.2.3.0/\tx",
        "1.2.3.0/08\tx",
        "1.2.3.0/+8\tx",
        "1.2.3.0/8/8\tx",
        "1.2.3.0-1.2.3.9/24\tx",
    };
    for (const std::string& line : cases) {
        SCOPED_TRACE(line);
        TempDir dir;
        const std::string path = Write(dir, "ranges.txt", "9.9.9.9\tok\n" + line + "\n");
        std::vector<IpRange> ranges;
        InputErrors error;
        EXPECT_FALSE(ReadIpRanges(path, &ranges, &error));
        EXPECT_THAT(error.Text(), StartsWith(path + ":2: "));
    }
}

TEST(IpRanges, RejectsARepeatedStartAtItsSecondLine) {
    TempDir dir;
    const std::string path =
        Write(dir, "ranges.txt", "5.6.7.8\tb\n1.2.3.4\ta\n\n1.2.3.4\tc\n9.0.0.0\td\n");
    std::vector<IpRange> ranges;
    InputErrors error;
    EXPECT_FALSE(ReadIpRanges(path, &ranges, &error));
    EXPECT_THAT(error.Text(), StartsWith(path + ":4: "));
    EXPECT_THAT(error.Text(), HasSubstr("1.2.3.4"));
    EXPECT_THAT(error.Text(), HasSubstr("line 2"));
}

TEST(IpRanges, ReadsRangesBlocksAndCommentsAndClosesGaps) {
    struct Case {
        const char* name;
        std::string list;
        std::vector<std::pair<uint32_t, std::u16string>> ranges;
    };
    const Case cases[] = {
        {"a range and a block with a gap between and after",
         "10.0.0.0-10.0.0.255\tA\n10.0.2.0/24\tB\n",
         {{0x0A000000, u"A"}, {0x0A000100, u"-"}, {0x0A000200, u"B"}, {0x0A000300, u"-"}}},
        {"adjacent ranges leave no gap", "10.0.1.0-10.0.1.9\tB\n10.0.0.0/24\tA\n",
         {{0x0A000000, u"A"}, {0x0A000100, u"B"}, {0x0A00010A, u"-"}}},
        {"a start runs up to the next", "1.0.0.0\tA\n2.0.0.0/32\tB\n",
         {{0x01000000, u"A"}, {0x02000000, u"B"}, {0x02000001, u"-"}}},
        {"nothing lies after the last address", "255.255.255.0/24\tA\n200.0.0.0-255.255.254.255\tB\n",
         {{0xC8000000, u"B"}, {0xFFFFFF00, u"A"}}},
        {"the whole space", "0.0.0.0/0\tall\n", {{0, u"all"}}},
        {"comments and blank lines", "# ranges\n  # indented\n \t \n1.2.3.4\t# not a comment\n",
         {{0x01020304, u"# not a comment"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = Write(dir, "ranges.txt", c.list);
        std::vector<IpRange> ranges;
        InputErrors errors;
        // The fourth argument is the text given to the gap entries.
        ASSERT_TRUE(ReadIpRanges(path, &ranges, &errors, u"-")) << errors.Text();
        std::vector<std::pair<uint32_t, std::u16string>> got;
        for (const IpRange& range : ranges) got.emplace_back(range.start, range.text);
        EXPECT_EQ(got, c.ranges);
    }
}

TEST(IpRanges, ReportsEveryOverlapAtTheLaterStart) {
    struct Case {
        std::string list;
        std::vector<std::string> messages;  // after "path:"
    };
    const Case cases[] = {
        {"10.0.0.0/8\ta\n10.1.0.0\tb\n",
         {"2: start 10.1.0.0 lies in the range 10.0.0.0-10.255.255.255 of line 1"}},
        // A range reaching past several starts is blamed for each of them.
        {"10.0.0.0/8\ta\n10.1.0.0/16\tb\n10.2.0.0\tc\n11.0.0.0\td\n",
         {"2: start 10.1.0.0 lies in the range 10.0.0.0-10.255.255.255 of line 1",
          "3: start 10.2.0.0 lies in the range 10.0.0.0-10.255.255.255 of line 1"}},
        {"1.0.0.5\tlater\n1.0.0.0-1.0.0.5\tfirst\n",
         {"1: start 1.0.0.5 lies in the range 1.0.0.0-1.0.0.5 of line 2"}},
        {"1.0.0.0/24\ta\n1.0.0.0-1.0.0.9\tb\n", {"2: start 1.0.0.0 already given on line 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        TempDir dir;
        const std::string path = Write(dir, "ranges.txt", c.list);
        std::vector<IpRange> ranges;
        InputErrors errors;
        EXPECT_FALSE(ReadIpRanges(path, &ranges, &errors));
        std::vector<std::string> expected;
        // Messages() keeps each message apart, each prefixed with the path and a colon.
        for (const std::string& message : c.messages) expected.push_back(path + ":" + message);
        EXPECT_EQ(errors.Messages(), expected);
    }
}

}  // namespace
}  // namespace lexbuild
