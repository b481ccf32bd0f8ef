// What all readers share: duplicates, the limit of messages, inputs of the wrong kind, missing files.
#include "lexbuild/source_readers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/utf.h"
#include "lexbuild/tests/source_test_files.h"
#include "support/temp_dir.h"

namespace lexbuild {
namespace {

using lexstore::testing::TempDir;
using lexstore::tools::Utf16ToUtf8;
using ::testing::StartsWith;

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
    // Offsets and lengths are in the dictd index's base64 digits (A=0, B=1, …). "L G" is offset
    // 11, length 6, the "green\n" that follows "red\n" (4 bytes) and "yellow\n" (7 bytes).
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
        // The .dict is written in every case, so that only the chosen format's own rules decide
        // the outcome.
        const std::string path = Write(dir, c.dictd ? "words.index" : "words.tsv", c.dictd ? index : tsv);
        const std::string dictPath = Write(dir, "words.dict", dict);
        std::vector<SourceEntry> entries;
        InputErrors errors;
        const bool read = c.dictd ? ReadDictdSource(path, dictPath, &entries, &errors, c.duplicates)
                                  : ReadTsvSource(path, &entries, &errors, c.duplicates);
        // An empty expected list marks a refused input.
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

// The errors keep at most kDefaultLimit messages. With exactly 20 bad lines nothing is marked cut.
// With 21 or more, the first 20 are kept, Truncated() is set and Text() ends with the "... and
// more" note.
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
            // The kind of reader is chosen by the good line's first character, which is '1' only
            // for the IP cases.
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
        // 40 IP bad lines, past the limit, still give only 20 messages.
        const size_t shown = std::min<size_t>(c.badLines, InputErrors::kDefaultLimit);
        ASSERT_EQ(errors.Messages().size(), shown);
        for (size_t i = 0; i < shown; ++i) {
            EXPECT_THAT(errors.Messages()[i], StartsWith(path + ":" + std::to_string(2 * i + 2) + ": "));
        }
        EXPECT_EQ(errors.Truncated(), c.truncated);
        EXPECT_EQ(errors.Text().ends_with("\n... and more (only the first 20 errors are shown)"), c.truncated);
    }
}

// Each input is refused by what its leading bytes or lines show. The message has no line number:
// Text() is just the path, ": " and the message. The gzip magic 1F 8B gives the same advice
// whether it was given as tsv or as a dictd index. The UTF-16 case starts with the FF FE
// byte-order mark.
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
        // A valid .dict is written beside the input, so that a dictd read fails only on its index.
        const std::string dictPath = Write(dir, "input.dict", "text");
        std::vector<SourceEntry> entries;
        std::vector<IpRange> ranges;
        InputErrors errors;
        // The Reader value picks which of the three readers reads the same bytes.
        const bool read = c.reader == Tsv  ? ReadTsvSource(path, &entries, &errors)
                          : c.reader == Ip ? ReadIpRanges(path, &ranges, &errors)
                                           : ReadDictdSource(path, dictPath, &entries, &errors);
        EXPECT_FALSE(read);
        EXPECT_EQ(errors.Text(), path + ": " + c.message);
    }
}

// A text is an IP list only if it has at least one line that is neither blank nor a comment, and
// every such line starts with an IPv4 address. An empty or comment-only text is not one. A single
// word line turns the whole text into words. Three octets are not an address. CRLF endings, ranges
// and blocks are accepted.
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
    // Each reader reports a file it cannot open as the path followed by ": cannot open". The dictd
    // reader names whichever of its two files is missing: the index in the third call, the .dict
    // in the fourth.
    TempDir dir;
    const std::string missing = Utf16ToUtf8(dir.PathOf("missing.txt"));
    const std::string present = Write(dir, "db.index", "w\tA\tA\n");
    std::vector<SourceEntry> entries;
    std::vector<IpRange> ranges;
    // Each read gets its own InputErrors, so that each Text() holds one message.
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
