// The protocol without the network: command lines, text bodies, the
// strategies and whole answers of a session over small dictionaries.
#include "server/command_parser.h"
#include "server/database.h"
#include "server/response_text.h"
#include "server/session.h"
#include "server/strategies.h"

#include "support/temp_dir.h"
#include "writers/dictionary_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lexd {
namespace {

using lexstore::testing::TempDir;
using lexstore::writers::DictionaryEntry;
using lexstore::writers::Utf16Bytes;

// Quoting rules as the cases show them: double quotes take backslash escapes, and quoted pieces
// written together join into one word, so 'it''s' gives its. A trailing CR is dropped, "" gives an
// empty word, and control characters (NUL and ESC) or a lone Latin-1 byte reject the whole line.
TEST(CommandLine, SplitsAtomsAndQuotedStrings) {
    using namespace std::string_literals;
    const struct {
        std::string line;
        LineProblem problem;
        std::vector<std::string> words;
    } cases[] = {
        {"DEFINE * apple\r", LineProblem::None, {"DEFINE", "*", "apple"}},
        {"  match\tdb   lev  x ", LineProblem::None, {"match", "db", "lev", "x"}},
        {"DEFINE ! \"ice cream\"", LineProblem::None, {"DEFINE", "!", "ice cream"}},
        {"DEFINE ! 'it''s'", LineProblem::None, {"DEFINE", "!", "its"}},
        {"DEFINE ! \"say \\\"hi\\\"\"", LineProblem::None, {"DEFINE", "!", "say \"hi\""}},
        {"MATCH db exact \"\"", LineProblem::None, {"MATCH", "db", "exact", ""}},
        {"DEFINE db stra\xc3\x9f" "e", LineProblem::None, {"DEFINE", "db", "stra\xc3\x9f" "e"}},
        {"", LineProblem::Empty, {}},
        {" \t ", LineProblem::Empty, {}},
        {"DEFINE db \"open", LineProblem::OpenQuote, {}},
        {"DEFINE db a\0b"s, LineProblem::ControlCharacter, {}},
        {"DEFINE db \x1b[2J", LineProblem::ControlCharacter, {}},
        {"DEFINE db caf\xe9", LineProblem::NotUtf8, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedLine parsed = ParseCommandLine(c.line);
        EXPECT_EQ(parsed.problem, c.problem);
        EXPECT_EQ(parsed.words, c.words);
    }
}

// Each line ends with CRLF and a line starting with '.' gets one more dot. The body closes with
// ".\r\n". Empty text still yields one empty line, and text already ending in CRLF is not doubled.
TEST(TextBody, StuffsDotsEndsLinesWithCrLfAndKeepsTheLineLimit) {
    const struct {
        std::string text;
        std::string body;
    } cases[] = {
        {"one\ntwo\n", "one\r\ntwo\r\n.\r\n"},
        {".hidden\n..two\nnot.first", "..hidden\r\n...two\r\nnot.first\r\n.\r\n"},
        {"crlf\r\nalready\r\n", "crlf\r\nalready\r\n.\r\n"},
        {"", "\r\n.\r\n"},
        {".", "..\r\n.\r\n"},
    };
    for (const auto& c : cases) {
        std::string body;
        AppendTextBody(body, c.text);
        EXPECT_EQ(body, c.body) << c.text;
    }
    // A line past the limit is split, never inside a character, and a
    // piece that starts with '.' is stuffed too.
    const std::string longLine = std::string(1020, 'a') + "\xc3\xa9" + "." + std::string(1100, 'b');
    // The long line puts a two-octet é at offsets 1020 and 1021, then a '.' and 1100 more octets,
    // so a split falls near the character and the dot.
    std::string body;
    AppendTextBody(body, longLine);
    std::string joined;
    size_t start = 0;
    while (start < body.size()) {
        const size_t end = body.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = body.substr(start, end - start);
        EXPECT_LE(line.size() + 2, kMaxLineOctets);
        // A lone "." is the terminator and is skipped. A piece starting with ".." loses one dot,
        // so rejoining must rebuild the input octet for octet.
        if (line != ".") joined += line.rfind("..", 0) == 0 ? line.substr(1) : line;
        start = end + 2;
    }
    EXPECT_EQ(joined, longLine);
}

// Robert and Rupert share R163 because vowels drop out. In Ashcraft the h does not separate s and
// c (both 2), giving A261. In Pfister the f repeats the P's own code. Lee is padded to L000. Émile
// loses its accent, and "123" has no letter, so its code is empty.
TEST(Soundex, CodesNamesAsTheClassicRulesDo) {
    const struct {
        const char* word;
        const char* code;
    } cases[] = {
        {"Robert", "R163"}, {"Rupert", "R163"}, {"Ashcraft", "A261"}, {"Tymczak", "T522"},
        {"Pfister", "P236"}, {"Lee", "L000"}, {"\xc3\x89mile", "E540"}, {"123", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Soundex(c.word), c.code) << c.word;
}

// Two small dictionaries: "words" and "more", with a case twin, letters
// outside A-Z, a phrase, and an entry whose text has lines starting with '.'.
class Served : public ::testing::Test {
protected:
    // Loading order sets catalog order, so "words" comes before "more" in SHOW DB and in "*"
    // answers. The engines and session are built only after both databases are loaded.
    void SetUp() override {
        Write("words", {
            {u"Apple", 0, Utf16Bytes(u"a company")},
            {u"apple", 0, Utf16Bytes(u"a fruit")},
            {u"apple pie", 0, Utf16Bytes(u"a dish")},
            {u"caf\u00e9", 0, Utf16Bytes(u"coffee house")},
            {u"dot", 0, Utf16Bytes(u"first line\n.second line starts with a dot\n.\nend")},
            {u"grapple", 0, Utf16Bytes(u"to seize")},
            {u"pineapple", 0, Utf16Bytes(u"a tropical fruit")},
            {u"robert", 0, Utf16Bytes(u"a name")},
            {u"stra\u00dfe", 0, Utf16Bytes(u"street")},
        });
        Write("more", {
            {u"apple", 0, Utf16Bytes(u"another apple")},
            {u"zebra", 0, Utf16Bytes(u"a striped horse")},
        });
        m_engines = std::make_unique<EngineSet>(m_catalog.databases);
        m_session = std::make_unique<Session>(m_catalog, *m_engines);
    }

    // The answers below expect DatabaseNameOf to turn these paths into the names words and more.
    void Write(const std::string& name, const std::vector<DictionaryEntry>& entries) {
        const std::vector<uint8_t> image = lexstore::writers::WriteDictionary(entries);
        const std::string path = std::filesystem::path(m_dir.WriteFile(name + ".dic", std::string(image.begin(), image.end()))).string();
        std::string error;
        auto database = Database::Load(DatabaseNameOf(path), path, &error);
        ASSERT_NE(database, nullptr) << error;
        m_catalog.databases.push_back(std::move(database));
    }

    // Always queries the first database, "words", with a limit of 100, returning keys in position
    // order.
    std::vector<std::string> Matches(const std::string& strategy, const std::string& word) {
        std::vector<uint32_t> positions;
        EXPECT_EQ(MatchHeadwords(*m_catalog.databases[0], strategy, word, 100, &positions), MatchOutcome::Matched);
        std::vector<std::string> keys;
        for (uint32_t position : positions) keys.push_back(m_catalog.databases[0]->Headwords()[position].key);
        return keys;
    }

    // Whether the connection would close is ignored; only QUIT is checked for that.
    std::string Ask(const std::string& line) {
        bool close = false;
        return m_session->Answer(line, &close);
    }

    // Members are destroyed in reverse order: the session goes before the engines and catalog it
    // refers to, and the temporary folder goes last, after the databases loaded from it.
    TempDir m_dir;
    Catalog m_catalog;
    std::unique_ptr<EngineSet> m_engines;
    std::unique_ptr<Session> m_session;
};

// Notable cases: ß folds to ss, "." stands for lev, the regex dot matches é as one character, and
// "APPLE PIE" folds to a headword itself, which is no edit away.
TEST_F(Served, EveryStrategyFindsItsHeadwords) {
    using Keys = std::vector<std::string>;
    const struct {
        const char* strategy;
        const char* word;
        Keys keys;
    } cases[] = {
        {"exact", "APPLE", {"Apple", "apple"}},
        {"exact", "STRASSE", {"stra\xc3\x9f" "e"}},  // full case folding: ß is ss
        {"exact", "CAF\xc3\x89", {"caf\xc3\xa9"}},
        {"exact", "appl", {}},
        {"prefix", "app", {"Apple", "apple", "apple pie"}},
        {"suffix", "APPLE", {"Apple", "apple", "grapple", "pineapple"}},
        {"substring", "ppl", {"Apple", "apple", "apple pie", "grapple", "pineapple"}},
        {"substring", "f\xc3\xa9", {"caf\xc3\xa9"}},
        {"re", "^[a-c].*e$", {"Apple", "apple", "apple pie"}},  // é is not e
        {"re", "^caf.$", {"caf\xc3\xa9"}},  // one character, not one octet
        {"lev", "aple", {"Apple", "apple"}},
        {"lev", "appel", {"Apple", "apple"}},
        {"lev", "cafe", {"caf\xc3\xa9"}},
        {"lev", "grappler", {"grapple"}},
        {"lev", "apple pi", {"apple pie"}},
        {"lev", "APPLE PIE", {}},  // the word itself is no edit away
        {"soundex", "Rupert", {"robert"}},
        {"word", "pie", {"apple pie"}},
        {"word", "APPLE", {"Apple", "apple", "apple pie"}},
        {".", "aple", {"Apple", "apple"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.strategy) + " " + c.word);
        EXPECT_EQ(Matches(c.strategy, c.word), c.keys);
    }
    std::vector<uint32_t> positions;
    // An unknown strategy and an unparsable pattern each return their own outcome instead of
    // Matched.
    EXPECT_EQ(MatchHeadwords(*m_catalog.databases[0], "nosuch", "x", 10, &positions), MatchOutcome::UnknownStrategy);
    EXPECT_EQ(MatchHeadwords(*m_catalog.databases[0], "re", "(", 10, &positions), MatchOutcome::BadPattern);
    // An empty prefix matches every headword, so exactly two positions show that the limit cuts
    // the result.
    EXPECT_EQ(MatchHeadwords(*m_catalog.databases[0], "prefix", "", 2, &positions), MatchOutcome::Matched);
    EXPECT_EQ(positions.size(), 2u);  // the limit holds
}

// Edit distance with exchanges of neighbours, by the textbook table: the
// reference the lev strategy is held to.
size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            // An exchange of neighbours costs one edit, so "ab" against "ba" gives d[2][2] =
            // d[0][0] + 1 = 1, not 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// Every word of one to five letters of a, b and c: so many headwords over
// so small an alphabet that lev builds the words one edit away rather than
// comparing each headword.
TEST(LevStrategy, FindsExactlyTheHeadwordsOneEditAway) {
    // Builds 3 + 9 + 27 + 81 + 243 = 363 headwords, from "a" to "ccccc".
    std::vector<std::string> words = {""};
    std::vector<std::string> all;
    for (int length = 1; length <= 5; ++length) {
        std::vector<std::string> longer;
        for (const std::string& word : words) {
            for (char c : {'a', 'b', 'c'}) longer.push_back(word + c);
        }
        all.insert(all.end(), longer.begin(), longer.end());
        words = longer;
    }
    // The expected list is built in this same sorted order, so the comparison relies on headword
    // positions following the order entries were written.
    std::sort(all.begin(), all.end());
    std::vector<DictionaryEntry> entries;
    for (const std::string& word : all) entries.push_back({std::u16string(word.begin(), word.end()), 0, Utf16Bytes(u"x")});
    TempDir dir;
    const std::vector<uint8_t> image = lexstore::writers::WriteDictionary(entries);
    const std::string path = std::filesystem::path(dir.WriteFile("abc.dic", std::string(image.begin(), image.end()))).string();
    std::string error;
    const auto database = Database::Load("abc", path, &error);
    ASSERT_NE(database, nullptr) << error;
    // "ABCA" checks case folding; "abd" uses a letter no headword has, so only ab, aba, abb and
    // abc qualify. "abcabc" is longer than every headword and is reached only by removals.
    for (const std::string probe : {"a", "ab", "ba", "abc", "cab", "aaaa", "abcab", "ABCA", "abcabc", "abd"}) {
        std::vector<std::string> expected;
        for (const std::string& word : all) {
            std::string lower = probe;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (EditDistance(word, lower) == 1) expected.push_back(word);
        }
        std::vector<uint32_t> positions;
        ASSERT_EQ(MatchHeadwords(*database, "lev", probe, 10000, &positions), MatchOutcome::Matched);
        std::vector<std::string> found;
        for (uint32_t position : positions) found.push_back(database->Headwords()[position].key);
        EXPECT_EQ(found, expected) << probe;
    }
}

// Checks include these: lowercase command names are accepted, invalid UTF-8 in a line gives 500
// rather than 501, and a database missing from the catalog is reported before the strategy is
// checked.
TEST_F(Served, AnswersWithTheProtocolsCodes) {
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"DEFINE words zebra", "552 no match\r\n"},
        {"DEFINE nosuch apple", "550 invalid database, use \"SHOW DB\" for list of databases\r\n"},
        {"MATCH nosuch exact apple", "550 invalid database, use \"SHOW DB\" for list of databases\r\n"},
        {"MATCH words nosuch apple", "551 invalid strategy, use \"SHOW STRAT\" for a list of strategies\r\n"},
        {"MATCH * exact nothing", "552 no match\r\n"},
        {"MATCH words re (", "501 syntax error, illegal parameters\r\n"},
        {"DEFINE words", "501 syntax error, illegal parameters\r\n"},
        {"SHOW INFO nosuch", "550 invalid database, use \"SHOW DB\" for list of databases\r\n"},
        {"SHOW NOTHING", "501 syntax error, illegal parameters\r\n"},
        {"FROBNICATE", "500 syntax error, command not recognized\r\n"},
        {"DEFINE words caf\xe9", "500 syntax error, command not recognized\r\n"},
        {"AUTH user secret", "502 command not implemented\r\n"},
        {"CLIENT dict 1.0", "250 ok\r\n"},
        {"MATCH words exact apple",
         "152 2 matches found\r\nwords \"Apple\"\r\nwords \"apple\"\r\n.\r\n250 ok\r\n"},
        {"match ! prefix zeb", "152 1 matches found\r\nmore \"zebra\"\r\n.\r\n250 ok\r\n"},
        {"MATCH * exact apple",
         "152 3 matches found\r\nwords \"Apple\"\r\nwords \"apple\"\r\nmore \"apple\"\r\n.\r\n250 ok\r\n"},
        {"DEFINE words dot",
         "150 1 definitions retrieved\r\n151 \"dot\" words \"words\"\r\n"
         "first line\r\n..second line starts with a dot\r\n..\r\nend\r\n.\r\n250 ok\r\n"},
        {"DEFINE ! apple",
         "150 2 definitions retrieved\r\n151 \"Apple\" words \"words\"\r\na company\r\n.\r\n"
         "151 \"apple\" words \"words\"\r\na fruit\r\n.\r\n250 ok\r\n"},
        {"DEFINE * zebra",
         "150 1 definitions retrieved\r\n151 \"zebra\" more \"more\"\r\na striped horse\r\n.\r\n250 ok\r\n"},
        {"DEFINE words \"apple pie\"",
         "150 1 definitions retrieved\r\n151 \"apple pie\" words \"words\"\r\na dish\r\n.\r\n250 ok\r\n"},
        {"SHOW DB", "110 2 databases present\r\nwords \"words\"\r\nmore \"more\"\r\n.\r\n250 ok\r\n"},
    };
    // "!" stops at the first database with a result: DEFINE ! apple leaves out more's apple, and
    // match ! prefix zeb falls through to more. "*" collects from each database in catalog order.
    for (const auto& c : cases) EXPECT_EQ(Ask(c.line), c.answer) << c.line;

    const std::string strategies = Ask("SHOW STRAT");
    // Eight strategies are listed, each on a line that starts with its name and a space, then the
    // quoted description.
    EXPECT_EQ(strategies.rfind("111 8 strategies available\r\n", 0), 0u) << strategies;
    for (const char* name : {"exact", "prefix", "suffix", "substring", "re", "lev", "soundex", "word"}) {
        EXPECT_NE(strategies.find(std::string("\r\n") + name + " \""), std::string::npos) << name;
    }
    EXPECT_EQ(Ask("SHOW INFO words").rfind("112 database information follows\r\n", 0), 0u);
    EXPECT_EQ(Ask("SHOW SERVER").rfind("114 server information follows\r\n", 0), 0u);
    EXPECT_EQ(Ask("STATUS").rfind("210 ", 0), 0u);
    EXPECT_EQ(Ask("HELP").rfind("113 help text follows\r\n", 0), 0u);
    bool close = false;
    // QUIT is the case here that sets close.
    EXPECT_EQ(m_session->Answer("QUIT", &close), "221 bye\r\n");
    EXPECT_TRUE(close);
}

TEST_F(Served, MimeHeadersPrecedeTextOnceAsked) {
    // MIME stays on for the rest of the session, putting the two header lines and a blank line
    // ahead of each definition's text.
    EXPECT_EQ(Ask("OPTION MIME"), "250 ok\r\n");
    EXPECT_EQ(Ask("DEFINE more zebra"),
              "150 1 definitions retrieved\r\n151 \"zebra\" more \"more\"\r\n"
              "Content-type: text/plain; charset=utf-8\r\nContent-transfer-encoding: 8bit\r\n\r\n"
              "a striped horse\r\n.\r\n250 ok\r\n");
}

TEST_F(Served, AnAnswerStaysWithinItsBound) {
    // The session reads the catalog's bounds at each command, so changing them here takes effect
    // at once. Seventy octets admit the first of the three apple definitions and no more, and the
    // count in the 150 line matches what is sent.
    m_catalog.maxAnswerOctets = 70;
    // Each definition alone fits; both do not, so the second is left out.
    EXPECT_EQ(Ask("DEFINE * apple"),
              "150 1 definitions retrieved\r\n151 \"Apple\" words \"words\"\r\na company\r\n.\r\n250 ok\r\n");
    // The match bound is per database: prefix app would find three headwords, and only the lowest
    // position is kept.
    m_catalog.maxMatches = 1;
    EXPECT_EQ(Ask("MATCH words prefix app"), "152 1 matches found\r\nwords \"Apple\"\r\n.\r\n250 ok\r\n");
}

}  // namespace
}  // namespace lexd
