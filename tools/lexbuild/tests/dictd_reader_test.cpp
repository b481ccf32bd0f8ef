// The dictd reader: offsets, merged headwords, gzip texts, metadata and the lines it refuses.
#include "lexbuild/source_readers.h"

#include "lexbuild/piece_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lexbuild/tests/source_test_files.h"
#include "support/temp_dir.h"

namespace lexbuild {
namespace {

using lexstore::testing::TempDir;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Writes a dictd database made of index and dict and reads it back.
void ReadDictd(const std::string& index, const std::string& dict, std::vector<SourceEntry>* entries) {
    // Each call makes its own temporary directory, so the files of one call never meet those of
    // another.
    TempDir dir;
    const std::string indexPath = Write(dir, "db.index", index);
    const std::string dictPath = Write(dir, "db.dict", dict);
    InputErrors error;
    // An ASSERT inside a void helper only returns from the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test when the read fails.
    ASSERT_TRUE(ReadDictdSource(indexPath, dictPath, entries, &error)) << error.Text();
}

std::string ReadBytes(const std::filesystem::path& path) {
    // Binary mode keeps the gzip bytes exactly as zlib wrote them.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compressed with zlib's own gzip writer, so the reader is checked against
// what real tools produce rather than against itself.
std::string Gzip(const TempDir& dir, std::string_view data) {
    // Every call reuses one scratch path. Each result is read back before the next call overwrites
    // it, so two calls can be joined as two members.
    const std::filesystem::path scratch = dir.Path() / "scratch.gz";
    gzFile file = gzopen(scratch.string().c_str(), "wb");
    if (file == nullptr) {
        ADD_FAILURE() << "gzopen failed";
        return {};
    }
    // gzwrite returns the count of uncompressed bytes it took, so a shorter count means not all of
    // data went in.
    EXPECT_EQ(gzwrite(file, data.data(), static_cast<unsigned>(data.size())),
              static_cast<int>(data.size()));
    // The gzip trailer is written only when the file is closed, so the bytes are read after
    // gzclose and not before.
    EXPECT_EQ(gzclose(file), Z_OK);
    return ReadBytes(scratch);
}

// Letters from a small generator, so that texts at different offsets differ
// and a misread offset cannot pass by landing on a repeat.
std::string ScrambledLetters(size_t size) {
    std::string text;
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        // A fixed seed gives the same text on every run. The letter is taken from bit 16 upward
        // because the low bits of such a step repeat quickly.
        state = state * 1103515245u + 12345u;
        text += static_cast<char>('a' + (state >> 16) % 26);
    }
    return text;
}

// Widens each byte to one UTF-16 unit, which is right only for ASCII text.
std::u16string Ascii16(std::string_view text) { return std::u16string(text.begin(), text.end()); }

TEST(DictdSource, DecodesOffsetsAndLengthsInDictdBase64) {
    struct Case {
        std::string offset;
        std::string length;
        size_t offsetValue;
        size_t lengthValue;
    };
    // dictd base64 writes the most significant digit first, with A–Z, a–z, 0–9, + and / standing
    // for 0 to 63. So "Bk" is 1·64 + 36 = 100, and "BA/" is 1·4096 + 0 + 63 = 4159.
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
    // The text is 4160 bytes long, so "BA/" with length 1 is its last byte and "BBA" (4160) with
    // length 0 is an empty text right at its end.
    const std::string dict = ScrambledLetters(4160);
    std::string index;
    // Headwords w0, w1, … tie each entry back to its row of cases in the check below.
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
        // Each entry's text must be exactly the slice that the decoded offset and length pick out
        // of the scrambled text.
        EXPECT_EQ(entries[i].content, Le(Ascii16(dict.substr(c.offsetValue, c.lengthValue))));
    }
}

TEST(DictdSource, MergesRepeatedHeadwordsAtTheirFirstPosition) {
    //                       0    4    8      14    19
    const std::string dict = "one\ntwo\nthree\nfour\nfive\n";
    // In this index A=0, E=4, I=8, G=6, O=14, F=5 and T=19. For example, the second apple starts
    // at 8 and runs 6 bytes, which is "three\n".
    const std::string index =
        "apple\tA\tE\n"
        "banana\tE\tE\n"
        "apple\tI\tG\n"
        "cherry\tO\tF\n"
        "banana\tT\tF\n";
    std::vector<SourceEntry> entries;
    ASSERT_NO_FATAL_FAILURE(ReadDictd(index, dict, &entries));
    // A repeated headword keeps the place of its first line. Each later text follows a blank line,
    // so apple is "one\n" + "\n\n" + "three\n", and cherry still comes third.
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
    // Every byte that is not valid UTF-8, in a headword or a text, becomes one U+FFFD and the read
    // still succeeds. The valid two-byte sequences decode normally.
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
    // All three cases are written under the same name db.dict, so gzip must be told apart by
    // content. The third joins two gzip members, which must read back as one text.
    const Case cases[] = {
        {"plain", text},
        {"gzip", Gzip(dir, text)},
        {"two gzip members", Gzip(dir, text.substr(0, 5)) + Gzip(dir, text.substr(5))},
    };
    const std::vector<EntryTuple> expected = {
        {u"hello", 0, Le(u"hello\n")},
        {u"world", 0, Le(u"world\n")},
    };
    // The index is written once. Each case then overwrites db.dict in the same directory.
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
    // The first index line has a fourth field after the length; the second has none.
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
    // Each row gives an index, the line the error must name, and a phrase the message must hold.
    // The dict is 10 bytes: "K" (10) with "B" (1) ends at 11, and length "L" (11) alone is too
    // long. Eleven "/" digits are 66 bits. A fifth field is refused even where a fourth is read
    // past.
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
        // The error begins with the index path and the line number of the bad line.
        EXPECT_THAT(error.Text(), StartsWith(indexPath + ":" + std::to_string(c.line) + ": "));
        EXPECT_THAT(error.Text(), HasSubstr(c.mentions));
    }
}

// dictd's base64 of a number, for indexes written here.
std::string DictdNumber(size_t value) {
    // The digits are in value order, the same alphabet decoded above. The do-while writes "A" for
    // zero instead of an empty string.
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    do {
        // Each digit is put in front so the most significant comes first; 100 gives "k" then "Bk".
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
    // From these cases, the title comes from the short entry with its lines trimmed and joined by
    // a space, so "The Words" and "v.1" give "The Words v.1". The url comes from the url entry.
    // The description comes from info, with three leading spaces taken off each line, so "
    // indented" keeps two. The long entry is used only when there is no info. "00 gauge" and
    // "00-databasealphabet" stay headwords.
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
            // Offsets and lengths come from the dict's running size, so each text sits right after
            // the one before it.
            index += headword + "\t" + DictdNumber(dict.size()) + "\t" + DictdNumber(text.size()) + "\n";
            dict += text;
        }
        TempDir dir;
        const std::string indexPath = Write(dir, "db.index", index);
        const std::string dictPath = Write(dir, "db.dict", dict);
        PieceSource database;
        InputErrors errors;
        // ReadDictdDatabase fills a PieceSource, which holds the keys together with the database's
        // description and notes.
        ASSERT_TRUE(ReadDictdDatabase(indexPath, dictPath, &database, &errors)) << errors.Text();
        std::vector<std::u16string> keys;
        for (size_t i = 0; i < database.Count(); ++i) keys.push_back(database.Key(i));
        EXPECT_EQ(keys, c.keys);
        const bool empty = c.entries[0].first.empty();
        EXPECT_EQ(database.Notes(), empty ? std::vector<std::string> {indexPath + ":1: " +
                                                                       std::string(kEmptyHeadwordLeftOut)}
                                          : std::vector<std::string> {});
        // The two optionals must agree on having a value before the fields are compared one by
        // one.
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
    // A gzip file ends with the CRC-32 and then a 4-byte length, so size − 8 is the first CRC
    // byte. Flipping one of its bits leaves the data inflating fine while the check fails.
    badChecksum[badChecksum.size() - 8] ^= 0x01;  // the trailer's CRC-32
    struct Case {
        std::string name;
        std::string dict;
    };
    // "cut short" drops the whole 8-byte trailer, and "header only" keeps just the 10-byte fixed
    // gzip header.
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() - 8)},
        {"bad checksum", badChecksum},
        {"header only", good.substr(0, 10)},
    };
    // Length "B" is 1 byte, well inside "hello\nworld\n", so only the damaged gzip can make the
    // read fail.
    const std::string indexPath = Write(dir, "db.index", "hello\tA\tB\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dictPath = Write(dir, "db.dict.dz", c.dict);
        std::vector<SourceEntry> entries;
        InputErrors error;
        EXPECT_FALSE(ReadDictdSource(indexPath, dictPath, &entries, &error));
        // A fault in the compressed text is reported against the dict file with no line number.
        EXPECT_THAT(error.Text(), StartsWith(dictPath + ": "));
    }
}

}  // namespace
}  // namespace lexbuild
