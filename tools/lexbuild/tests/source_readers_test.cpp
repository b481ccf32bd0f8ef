#include "source_readers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "temp_dir.h"
#include "utf.h"

namespace lexbuild {
namespace {

using lexstore::testing::TempDir;
using lexstore::tools::Utf16ToUtf8;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using EntryTuple = std::tuple<std::u16string, uint32_t, std::vector<uint8_t>>;

// The readers take UTF-8 paths.
std::string Write(const TempDir& dir, std::string_view name, std::string_view bytes) {
    return Utf16ToUtf8(dir.WriteFile(name, bytes));
}

std::vector<uint8_t> Le(std::u16string_view text) {
    std::vector<uint8_t> bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

// Tuples print field by field when an expectation fails.
// Writes a dictd database made of index and dict and reads it back.
void ReadDictd(const std::string& index, const std::string& dict, std::vector<SourceEntry>* entries) {
    TempDir dir;
    const std::string indexPath = Write(dir, "db.index", index);
    const std::string dictPath = Write(dir, "db.dict", dict);
    std::string error;
    ASSERT_TRUE(ReadDictdSource(indexPath, dictPath, entries, &error)) << error;
}

std::vector<EntryTuple> AsTuples(const std::vector<SourceEntry>& entries) {
    std::vector<EntryTuple> tuples;
    for (const SourceEntry& entry : entries) tuples.emplace_back(entry.key, entry.tag, entry.content);
    return tuples;
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compressed with zlib's own gzip writer, so the reader is checked against
// what real tools produce rather than against itself.
std::string Gzip(const TempDir& dir, std::string_view data) {
    const std::filesystem::path scratch = dir.Path() / "scratch.gz";
    gzFile file = gzopen(scratch.string().c_str(), "wb");
    if (file == nullptr) {
        ADD_FAILURE() << "gzopen failed";
        return {};
    }
    EXPECT_EQ(gzwrite(file, data.data(), static_cast<unsigned>(data.size())),
              static_cast<int>(data.size()));
    EXPECT_EQ(gzclose(file), Z_OK);
    return ReadBytes(scratch);
}

// ---------------------------------------------------------------------------
// Tab-separated source

TEST(TsvSource, ReadsEntriesInFileOrder) {
    TempDir dir;
    const std::string path = Write(dir, "source.tsv",
                                   "\xEF\xBB\xBF"
                                   "apple\t1\tred fruit\r\n"
                                   "\n"
                                   "\r\n"
                                   "\t7\t\n"
                                   "caf\xC3\xA9\t0x10\t\xE4\xB8\xAD\xF0\x9F\x98\x80\n"
                                   "apple\t2\tagain");
    std::vector<SourceEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadTsvSource(path, &entries, &error)) << error;

    // Spelled out byte by byte: a big-endian or surrogate mistake in the
    // encoder would show here even if a helper shared it.
    const std::vector<uint8_t> nonBmp = {0x2D, 0x4E, 0x3D, 0xD8, 0x00, 0xDE};
    const std::vector<EntryTuple> expected = {
        {u"apple", 1, Le(u"red fruit")},
        {u"", 7, {}},
        {u"caf\u00E9", 16, nonBmp},
        {u"apple", 2, Le(u"again")},
    };
    EXPECT_EQ(AsTuples(entries), expected);
}

TEST(TsvSource, OpensAPathWithNonAsciiCharacters) {
    TempDir dir;
    const std::filesystem::path file = dir.Path() / std::filesystem::path(u8"w\u00F6rter \u4E2D.tsv");
    std::ofstream(file, std::ios::binary) << "k\t1\tv\n";
    std::vector<SourceEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadTsvSource(Utf16ToUtf8(file.u16string()), &entries, &error)) << error;
    EXPECT_EQ(AsTuples(entries), (std::vector<EntryTuple> {{u"k", 1, Le(u"v")}}));
}

TEST(TsvSource, ReadsTagsInDecimalAndHexadecimal) {
    struct Case {
        std::string text;
        uint32_t tag;
    };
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
    for (const Case& c : cases) source += "k\t" + c.text + "\tv\n";
    TempDir dir;
    const std::string path = Write(dir, "tags.tsv", source);
    std::vector<SourceEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadTsvSource(path, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i) {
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
    for (const Case& c : cases) source += "k\t1\t" + c.written + "\n";
    TempDir dir;
    const std::string path = Write(dir, "escapes.tsv", source);
    std::vector<SourceEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadTsvSource(path, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].content, Le(cases[i].content)) << cases[i].written;
    }
}

TEST(TsvSource, TwoFieldsAreKeyAndContentWithTagZero) {
    TempDir dir;
    const std::string path = Write(dir, "two.tsv", "apple\ta fruit\nbanana\t7\tlong\nfig\t\ncherry\t12\n");
    std::vector<SourceEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadTsvSource(path, &entries, &error)) << error;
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
        {"k\t1\t\xC3(", "UTF-8 in the content"},
        {"k\t1\t\xED\xA0\x80", "UTF-8 in the content"},  // an encoded surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TempDir dir;
        // The empty line still counts, so the bad line is line 3.
        const std::string path =
            Write(dir, "bad.tsv", "good\t1\tx\n\n" + c.line + "\nlater\t2\ty\n");
        std::vector<SourceEntry> entries;
        std::string error;
        EXPECT_FALSE(ReadTsvSource(path, &entries, &error));
        EXPECT_THAT(error, StartsWith(path + ":3: "));
        EXPECT_THAT(error, HasSubstr(c.mentions));
    }
}

// ---------------------------------------------------------------------------
// dictd database

// Letters from a small generator, so that texts at different offsets differ
// and a misread offset cannot pass by landing on a repeat.
std::string ScrambledLetters(size_t size) {
    std::string text;
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        text += static_cast<char>('a' + (state >> 16) % 26);
    }
    return text;
}

std::u16string Ascii16(std::string_view text) { return std::u16string(text.begin(), text.end()); }

TEST(DictdSource, DecodesOffsetsAndLengthsInDictdBase64) {
    struct Case {
        std::string offset;
        std::string length;
        size_t offsetValue;
        size_t lengthValue;
    };
    const Case cases[] = {
        {"A", "B", 0, 1},
        {"Z", "C", 25, 2},
        {"a", "D", 26, 3},
        {"z", "E", 51, 4},
        {"0", "F", 52, 5},
        {"9", "G", 61, 6},
        {"+", "H", 62, 7},
        {"/", "I", 63, 8},
        {"BA", "J", 64, 9},
        {"Bk", "BA", 100, 64},
        {"/+", "K", 63 * 64 + 62, 10},
        {"BAA", "L", 4096, 11},
        {"AAAc", "M", 28, 12},        // leading zero digits
        {"BA/", "B", 4159, 1},        // the last byte of the text
        {"BBA", "A", 4160, 0},        // an empty text right at the end
    };
    const std::string dict = ScrambledLetters(4160);
    std::string index;
    for (size_t i = 0; i < std::size(cases); ++i) {
        index += "w" + std::to_string(i) + "\t" + cases[i].offset + "\t" + cases[i].length + "\n";
    }
    std::vector<SourceEntry> entries;
    ASSERT_NO_FATAL_FAILURE(ReadDictd(index, dict, &entries));
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.offset + " " + c.length);
        EXPECT_EQ(entries[i].key, Ascii16("w" + std::to_string(i)));
        EXPECT_EQ(entries[i].tag, 0u);
        EXPECT_EQ(entries[i].content, Le(Ascii16(dict.substr(c.offsetValue, c.lengthValue))));
    }
}

TEST(DictdSource, MergesRepeatedHeadwordsAtTheirFirstPosition) {
    //                       0    4    8      14    19
    const std::string dict = "one\ntwo\nthree\nfour\nfive\n";
    const std::string index =
        "apple\tA\tE\n"
        "banana\tE\tE\n"
        "apple\tI\tG\n"
        "cherry\tO\tF\n"
        "banana\tT\tF\n";
    std::vector<SourceEntry> entries;
    ASSERT_NO_FATAL_FAILURE(ReadDictd(index, dict, &entries));
    const std::vector<EntryTuple> expected = {
        {u"apple", 0, Le(u"one\n\n\nthree\n")},
        {u"banana", 0, Le(u"two\n\n\nfive\n")},
        {u"cherry", 0, Le(u"four\n")},
    };
    EXPECT_EQ(AsTuples(entries), expected);
}

TEST(DictdSource, ReplacesMalformedUtf8InsteadOfFailing) {
    const std::string dict = "x\xFFy\n\xC3\xA9t\xC3\xA9\n";
    const std::string index =
        "caf\xE9\tA\tE\n"          // Latin-1, as old databases have
        "\xC3\xA9t\xC3\xA9\tE\tG\n";
    std::vector<SourceEntry> entries;
    ASSERT_NO_FATAL_FAILURE(ReadDictd(index, dict, &entries));
    const std::vector<EntryTuple> expected = {
        {u"caf\uFFFD", 0, Le(u"x\uFFFDy\n")},
        {u"\u00E9t\u00E9", 0, Le(u"\u00E9t\u00E9\n")},
    };
    EXPECT_EQ(AsTuples(entries), expected);
}

TEST(DictdSource, ReadsPlainAndGzipCompressedText) {
    const std::string text = "hello\nworld\n";
    const std::string index = "hello\tA\tG\nworld\tG\tG\n";
    TempDir dir;
    struct Case {
        std::string name;
        std::string dict;
    };
    const Case cases[] = {
        {"plain", text},
        {"gzip", Gzip(dir, text)},
        {"two gzip members", Gzip(dir, text.substr(0, 5)) + Gzip(dir, text.substr(5))},
    };
    const std::vector<EntryTuple> expected = {
        {u"hello", 0, Le(u"hello\n")},
        {u"world", 0, Le(u"world\n")},
    };
    const std::string indexPath = Write(dir, "db.index", index);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dictPath = Write(dir, "db.dict", c.dict);
        std::vector<SourceEntry> entries;
        std::string error;
        ASSERT_TRUE(ReadDictdSource(indexPath, dictPath, &entries, &error)) << error;
        EXPECT_EQ(AsTuples(entries), expected);
    }
}

TEST(DictdSource, AFourthColumnIsReadPast) {
    TempDir dir;
    const std::string dictPath = Write(dir, "db.dict", "hello\nworld\n");
    const std::string indexPath = Write(dir, "db.index", "hello\tA\tG\tHello\nworld\tG\tG\n");
    std::vector<SourceEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadDictdSource(indexPath, dictPath, &entries, &error)) << error;
    const std::vector<EntryTuple> expected = {
        {u"hello", 0, Le(u"hello\n")},
        {u"world", 0, Le(u"world\n")},
    };
    EXPECT_EQ(AsTuples(entries), expected);
}

TEST(DictdSource, RejectsBadIndexLinesNamingTheLine) {
    struct Case {
        std::string index;
        int line;
        std::string mentions;
    };
    const Case cases[] = {
        {"w\tA\n", 1, "headword<TAB>offset<TAB>length"},
        {"ok\tA\tB\nw\tA\tB\tW\tC\n", 2, "headword<TAB>offset<TAB>length"},
        {"w\tA\tB-\tW\n", 1, "bad length"},  // the fourth field does not end the length early
        {"w\tA=\tB\n", 1, "bad offset"},
        {"w\t\tB\n", 1, "bad offset"},
        {"w\t///////////\tB\n", 1, "bad offset"},  // 66 bits
        {"w\tA\t\n", 1, "bad length"},
        {"w\tA\tB-\n", 1, "bad length"},
        {"ok\tA\tB\n\nw\tK\tB\n", 3, "past the end"},  // 10 + 1 of 10 bytes
        {"w\tA\tL\n", 1, "past the end"},
        {"w\tL\tA\n", 1, "past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        TempDir dir;
        const std::string indexPath = Write(dir, "db.index", c.index);
        const std::string dictPath = Write(dir, "db.dict", "0123456789");
        std::vector<SourceEntry> entries;
        std::string error;
        EXPECT_FALSE(ReadDictdSource(indexPath, dictPath, &entries, &error));
        EXPECT_THAT(error, StartsWith(indexPath + ":" + std::to_string(c.line) + ": "));
        EXPECT_THAT(error, HasSubstr(c.mentions));
    }
}

TEST(DictdSource, RejectsDamagedGzipData) {
    TempDir dir;
    const std::string good = Gzip(dir, "hello\nworld\n");
    ASSERT_GT(good.size(), 8u);
    std::string badChecksum = good;
    badChecksum[badChecksum.size() - 8] ^= 0x01;  // the trailer's CRC-32
    struct Case {
        std::string name;
        std::string dict;
    };
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() - 8)},
        {"bad checksum", badChecksum},
        {"header only", good.substr(0, 10)},
    };
    const std::string indexPath = Write(dir, "db.index", "hello\tA\tB\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dictPath = Write(dir, "db.dict.dz", c.dict);
        std::vector<SourceEntry> entries;
        std::string error;
        EXPECT_FALSE(ReadDictdSource(indexPath, dictPath, &entries, &error));
        EXPECT_THAT(error, StartsWith(dictPath + ": "));
    }
}

// ---------------------------------------------------------------------------
// IP ranges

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
    std::string error;
    ASSERT_TRUE(ReadIpRanges(path, &ranges, &error)) << error;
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
    };
    for (const std::string& line : cases) {
        SCOPED_TRACE(line);
        TempDir dir;
        const std::string path = Write(dir, "ranges.txt", "9.9.9.9\tok\n" + line + "\n");
        std::vector<IpRange> ranges;
        std::string error;
        EXPECT_FALSE(ReadIpRanges(path, &ranges, &error));
        EXPECT_THAT(error, StartsWith(path + ":2: "));
    }
}

TEST(IpRanges, RejectsARepeatedStartAtItsSecondLine) {
    TempDir dir;
    const std::string path =
        Write(dir, "ranges.txt", "5.6.7.8\tb\n1.2.3.4\ta\n\n1.2.3.4\tc\n9.0.0.0\td\n");
    std::vector<IpRange> ranges;
    std::string error;
    EXPECT_FALSE(ReadIpRanges(path, &ranges, &error));
    EXPECT_THAT(error, StartsWith(path + ":4: "));
    EXPECT_THAT(error, HasSubstr("1.2.3.4"));
    EXPECT_THAT(error, HasSubstr("line 2"));
}

// ---------------------------------------------------------------------------

TEST(SourceReaders, ReportAFileThatCannotBeOpened) {
    TempDir dir;
    const std::string missing = Utf16ToUtf8(dir.PathOf("missing.txt"));
    const std::string present = Write(dir, "db.index", "w\tA\tA\n");
    std::vector<SourceEntry> entries;
    std::vector<IpRange> ranges;
    std::string error;

    EXPECT_FALSE(ReadTsvSource(missing, &entries, &error));
    EXPECT_EQ(error, missing + ": cannot open");
    EXPECT_FALSE(ReadIpRanges(missing, &ranges, &error));
    EXPECT_EQ(error, missing + ": cannot open");
    EXPECT_FALSE(ReadDictdSource(missing, present, &entries, &error));
    EXPECT_EQ(error, missing + ": cannot open");
    EXPECT_FALSE(ReadDictdSource(present, missing, &entries, &error));
    EXPECT_EQ(error, missing + ": cannot open");
}

}  // namespace
}  // namespace lexbuild
