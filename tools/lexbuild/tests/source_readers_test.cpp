#include "source_readers.h"

#include "piece_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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
    InputErrors error;
    ASSERT_TRUE(ReadDictdSource(indexPath, dictPath, entries, &error)) << error.Text();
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
                                   "caf\xC3\xA9\t0x10\t\xE4\xB8\xAD\xF0\x9F\x98\x80\n"
                                   "Apple\t2\tagain");
    std::vector<SourceEntry> entries;
    InputErrors error;
    ASSERT_TRUE(ReadTsvSource(path, &entries, &error)) << error.Text();

    // Spelled out byte by byte: a big-endian or surrogate mistake in the
    // encoder would show here even if a helper shared it.
    const std::vector<uint8_t> nonBmp = {0x2D, 0x4E, 0x3D, 0xD8, 0x00, 0xDE};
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
    for (const Case& c : cases) source += "k" + std::to_string(source.size()) + "\t" + c.text + "\tv\n";
    TempDir dir;
    const std::string path = Write(dir, "tags.tsv", source);
    std::vector<SourceEntry> entries;
    InputErrors error;
    ASSERT_TRUE(ReadTsvSource(path, &entries, &error)) << error.Text();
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
        TempDir dir;
        // The empty line still counts, so the bad line is line 3.
        const std::string path =
            Write(dir, "bad.tsv", "good\t1\tx\n\n" + c.line + "\nlater\t2\ty\n");
        std::vector<SourceEntry> entries;
        InputErrors error;
        EXPECT_FALSE(ReadTsvSource(path, &entries, &error));
        EXPECT_THAT(error.Text(), StartsWith(path + ":3: "));
        EXPECT_THAT(error.Text(), HasSubstr(c.mentions));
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
        InputErrors error;
        ASSERT_TRUE(ReadDictdSource(indexPath, dictPath, &entries, &error)) << error.Text();
        EXPECT_EQ(AsTuples(entries), expected);
    }
}

TEST(DictdSource, AFourthColumnIsReadPast) {
    TempDir dir;
    const std::string dictPath = Write(dir, "db.dict", "hello\nworld\n");
    const std::string indexPath = Write(dir, "db.index", "hello\tA\tG\tHello\nworld\tG\tG\n");
    std::vector<SourceEntry> entries;
    InputErrors error;
    ASSERT_TRUE(ReadDictdSource(indexPath, dictPath, &entries, &error)) << error.Text();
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
        InputErrors error;
        EXPECT_FALSE(ReadDictdSource(indexPath, dictPath, &entries, &error));
        EXPECT_THAT(error.Text(), StartsWith(indexPath + ":" + std::to_string(c.line) + ": "));
        EXPECT_THAT(error.Text(), HasSubstr(c.mentions));
    }
}

// dictd's base64 of a number, for indexes written here.
std::string DictdNumber(size_t value) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 64]);
        value /= 64;
    } while (value != 0);
    return text;
}

TEST(DictdSource, MetadataEntriesDescribeTheDatabaseInsteadOfBeingHeadwords) {
    using Description = lexstore::tools::DictionaryDescription;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;  // headword, text
        std::optional<Description> description;
        std::vector<std::u16string> keys;
    };
    const Case cases[] = {
        {"named with hyphens, each text under its own headword",
         {{"00-database-url", "00-database-url\n   ftp://example.org/words\n"},
          {"00-database-short", "00-database-short\n   The Words   \n   v.1\n"},
          {"00-database-info", "00-database-info\n   First line\n\n     indented\n   last\n\n"},
          {"00-database-long", "a longer description"},
          {"00-database-allchars", "\n"},
          {"00 gauge", "a model railway gauge"},
          {"apple", "a fruit"}},
         Description {"The Words v.1", "ftp://example.org/words", "First line\n\n  indented\nlast"},
         {u"00 gauge", u"apple"}},
        {"named without hyphens",
         {{"00databaseshort", "German - English dictionary\n"},
          {"00databaseurl", "https://example.org/\n"},
          {"00databasedictfmt1130", "00-database-dictfmt-1.13.0\n"},
          {"00databaseutf8", "\n"},
          {"haus", "house"}},
         Description {"German - English dictionary", "https://example.org/", ""},
         {u"haus"}},
        {"the long description when there is no other",
         {{"00-database-long", "00-database-long\n    Words and more\n"}, {"word", "w"}},
         Description {"", "", "Words and more"},
         {u"word"}},
        {"none", {{"00-databasealphabet", "abc"}, {"word", "w"}}, std::nullopt, {u"00-databasealphabet", u"word"}},
        // An empty headword is left out with a note (below), not taken for metadata.
        {"an empty headword", {{"", "\xC2\xB4 an accent"}, {"word", "w"}}, std::nullopt, {u"word"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string index, dict;
        for (const auto& [headword, text] : c.entries) {
            index += headword + "\t" + DictdNumber(dict.size()) + "\t" + DictdNumber(text.size()) + "\n";
            dict += text;
        }
        TempDir dir;
        const std::string indexPath = Write(dir, "db.index", index);
        const std::string dictPath = Write(dir, "db.dict", dict);
        PieceSource database;
        InputErrors errors;
        ASSERT_TRUE(ReadDictdDatabase(indexPath, dictPath, &database, &errors)) << errors.Text();
        std::vector<std::u16string> keys;
        for (size_t i = 0; i < database.Count(); ++i) keys.push_back(database.Key(i));
        EXPECT_EQ(keys, c.keys);
        const bool empty = c.entries[0].first.empty();
        EXPECT_EQ(database.Notes(), empty ? std::vector<std::string> {indexPath + ":1: " +
                                                                       std::string(kEmptyHeadwordLeftOut)}
                                          : std::vector<std::string> {});
        ASSERT_EQ(database.Description().has_value(), c.description.has_value());
        if (c.description) {
            EXPECT_EQ(database.Description()->title, c.description->title);
            EXPECT_EQ(database.Description()->url, c.description->url);
            EXPECT_EQ(database.Description()->description, c.description->description);
        }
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
        InputErrors error;
        EXPECT_FALSE(ReadDictdSource(indexPath, dictPath, &entries, &error));
        EXPECT_THAT(error.Text(), StartsWith(dictPath + ": "));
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
    InputErrors error;
    ASSERT_TRUE(ReadIpRanges(path, &ranges, &error)) << error.Text();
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
        for (const std::string& message : c.messages) expected.push_back(path + ":" + message);
        EXPECT_EQ(errors.Messages(), expected);
    }
}

// ---------------------------------------------------------------------------
// What all readers share

TEST(SourceReaders, HandleRepeatedKeysAsTheyAreTold) {
    struct Case {
        const char* name;
        bool dictd;
        Duplicates duplicates;
        std::vector<EntryTuple> entries;  // empty: refused
        std::vector<std::string> messages;
    };
    // The same words in both formats: apple on lines 1 and 3, twice with one
    // text and a third time with another tag (tsv) or text (dictd).
    const std::string tsv = "apple\t1\tred\nbanana\tyellow\napple\t1\tgreen\nApple\t1\tcompany\n";
    const std::string dict = "red\nyellow\ngreen\ncompany\n";
    const std::string index = "apple\tA\tE\nbanana\tE\tH\napple\tL\tG\nApple\tR\tI\n";
    const Case cases[] = {
        {"tsv error", false, Duplicates::Error, {},
         {"3: duplicate key \"apple\", first on line 1 (--duplicates first or merge keeps one entry)"}},
        {"tsv first", false, Duplicates::First,
         {{u"apple", 1, Le(u"red")}, {u"banana", 0, Le(u"yellow")}, {u"Apple", 1, Le(u"company")}}, {}},
        {"tsv merge", false, Duplicates::Merge,
         {{u"apple", 1, Le(u"red\ngreen")}, {u"banana", 0, Le(u"yellow")}, {u"Apple", 1, Le(u"company")}}, {}},
        {"dictd error", true, Duplicates::Error, {},
         {"3: duplicate headword \"apple\", first on line 1 (--duplicates first or merge keeps one entry)"}},
        {"dictd first", true, Duplicates::First,
         {{u"apple", 0, Le(u"red\n")}, {u"banana", 0, Le(u"yellow\n")}, {u"Apple", 0, Le(u"company\n")}}, {}},
        {"dictd merge", true, Duplicates::Merge,
         {{u"apple", 0, Le(u"red\n\n\ngreen\n")}, {u"banana", 0, Le(u"yellow\n")}, {u"Apple", 0, Le(u"company\n")}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = Write(dir, c.dictd ? "words.index" : "words.tsv", c.dictd ? index : tsv);
        const std::string dictPath = Write(dir, "words.dict", dict);
        std::vector<SourceEntry> entries;
        InputErrors errors;
        const bool read = c.dictd ? ReadDictdSource(path, dictPath, &entries, &errors, c.duplicates)
                                  : ReadTsvSource(path, &entries, &errors, c.duplicates);
        EXPECT_EQ(read, !c.entries.empty());
        if (read) {
            EXPECT_EQ(AsTuples(entries), c.entries);
        }
        std::vector<std::string> expected;
        for (const std::string& message : c.messages) expected.push_back(path + ":" + message);
        EXPECT_EQ(errors.Messages(), expected);
    }
}

TEST(SourceReaders, MergedLinesNeedOneTag) {
    TempDir dir;
    const std::string path = Write(dir, "words.tsv", "apple\t1\tred\napple\tgreen\n");
    std::vector<SourceEntry> entries;
    InputErrors errors;
    EXPECT_FALSE(ReadTsvSource(path, &entries, &errors, Duplicates::Merge));
    EXPECT_EQ(errors.Text(), path + ":2: key \"apple\" has tag 0 here but 1 on line 1; lines merged "
                                    "into one entry need the same tag");
}

TEST(SourceReaders, ReportEveryBadLineUpToTheLimit) {
    struct Case {
        const char* name;
        std::string goodLine, badLine;
        size_t badLines;
        bool truncated;
    };
    const Case cases[] = {
        {"tsv, a few", "k\tv", "no tab", 3, false},
        {"tsv, exactly the limit", "k\tv", "k\t1\tx\\q", 20, false},
        {"tsv, past the limit", "k\tv", "k\t1\tx\\q", 21, true},
        {"ip, a few", "1.2.3.4\tv", "1.2.3\tv", 3, false},
        {"ip, past the limit", "1.2.3.4\tv", "1.2.3.4/8\tv", 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bad lines at 2, 4, 6, ...: each message must name its own line.
        std::string text;
        for (size_t i = 0; i < c.badLines; ++i) {
            const bool ip = c.goodLine[0] == '1';
            text += (ip ? "9.9." + std::to_string(i / 256) + "." + std::to_string(i % 256) + "\tv"
                        : "w" + std::to_string(i) + "\tv") +
                    "\n" + c.badLine + "\n";
        }
        TempDir dir;
        const std::string path = Write(dir, "input.txt", text);
        std::vector<SourceEntry> entries;
        std::vector<IpRange> ranges;
        InputErrors errors;
        EXPECT_FALSE(c.goodLine[0] == '1' ? ReadIpRanges(path, &ranges, &errors)
                                          : ReadTsvSource(path, &entries, &errors));
        const size_t shown = std::min<size_t>(c.badLines, InputErrors::kDefaultLimit);
        ASSERT_EQ(errors.Messages().size(), shown);
        for (size_t i = 0; i < shown; ++i) {
            EXPECT_THAT(errors.Messages()[i], StartsWith(path + ":" + std::to_string(2 * i + 2) + ": "));
        }
        EXPECT_EQ(errors.Truncated(), c.truncated);
        EXPECT_EQ(errors.Text().ends_with("\n... and more (only the first 20 errors are shown)"), c.truncated);
    }
}

TEST(SourceReaders, NameAnInputOfTheWrongKind) {
    enum Reader { Tsv, Ip, DictdIndex };
    struct Case {
        const char* name;
        Reader reader;
        std::string bytes;
        std::string message;  // after "path: "
    };
    const std::string gzip = "\x1F\x8B\x08\x00\x00\x00\x00\x00";
    const Case cases[] = {
        {"a .dict.dz as tsv", Tsv, gzip,
         "this is gzip-compressed (the text of a dictd database?); give the database's .index "
         "file, with --format dictd"},
        {"a .dict.dz as the index", DictdIndex, gzip,
         "this is gzip-compressed (the text of a dictd database?); give the database's .index "
         "file, with --format dictd"},
        {"a compiled dictionary", Tsv, std::string("WHXI\x01\x00\x00\x00", 8),
         "this is a compiled dictionary already (lexquery reads it)"},
        {"a compiled dictionary as an IP list", Ip, std::string("WHXI\x01\x00\x00\x00", 8),
         "this is a compiled dictionary already (lexquery reads it)"},
        {"a store index", Tsv, "WHXU....", "this is the index of an updatable store (lexedit edits it)"},
        {"a package archive", Tsv, "10ep....", "this is a package archive (lexpack --list shows what it holds)"},
        {"UTF-16", Tsv, std::string("\xFF\xFEk\0\t\0v\0", 8), "this is UTF-16 text; lexbuild reads UTF-8"},
        {"an IP list as tsv", Tsv, "# list\n10.0.0.0/8\tten\n1.2.3.4\tone\n\n11.0.0.0-11.0.0.9\televen\n",
         "this looks like an IP list (every line starts with an address); compile it with --format ip"},
        {"words as an IP list", Ip, "apple\tred\nbanana\tyellow\n",
         "no line starts with an IPv4 address; if this is a list of words, compile it with --format tsv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = Write(dir, "input", c.bytes);
        const std::string dictPath = Write(dir, "input.dict", "text");
        std::vector<SourceEntry> entries;
        std::vector<IpRange> ranges;
        InputErrors errors;
        const bool read = c.reader == Tsv  ? ReadTsvSource(path, &entries, &errors)
                          : c.reader == Ip ? ReadIpRanges(path, &ranges, &errors)
                                           : ReadDictdSource(path, dictPath, &entries, &errors);
        EXPECT_FALSE(read);
        EXPECT_EQ(errors.Text(), path + ": " + c.message);
    }
}

TEST(SourceReaders, TellAnIpListFromWords) {
    const struct {
        std::string text;
        bool ipList;
    } cases[] = {
        {"1.2.3.4\ta\n", true},
        {"# only a comment\n", false},
        {"", false},
        {"1.2.3.4\ta\napple\tred\n", false},   // one word line makes it words
        {"1.2.3.4-1.2.3.9\ta\n1.2.4.0/24\tb\r\n", true},
        {"1.2.3\ta\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LooksLikeIpList(c.text), c.ipList) << c.text;
}

// ---------------------------------------------------------------------------

TEST(SourceReaders, ReportAFileThatCannotBeOpened) {
    TempDir dir;
    const std::string missing = Utf16ToUtf8(dir.PathOf("missing.txt"));
    const std::string present = Write(dir, "db.index", "w\tA\tA\n");
    std::vector<SourceEntry> entries;
    std::vector<IpRange> ranges;
    InputErrors tsv, ip, index, dict;

    EXPECT_FALSE(ReadTsvSource(missing, &entries, &tsv));
    EXPECT_EQ(tsv.Text(), missing + ": cannot open");
    EXPECT_FALSE(ReadIpRanges(missing, &ranges, &ip));
    EXPECT_EQ(ip.Text(), missing + ": cannot open");
    EXPECT_FALSE(ReadDictdSource(missing, present, &entries, &index));
    EXPECT_EQ(index.Text(), missing + ": cannot open");
    EXPECT_FALSE(ReadDictdSource(present, missing, &entries, &dict));
    EXPECT_EQ(dict.Text(), missing + ": cannot open");
}

}  // namespace
}  // namespace lexbuild
