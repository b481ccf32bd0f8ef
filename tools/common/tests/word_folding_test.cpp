#include "common/word_folding.h"

#include "common/word_folding_system.h"

#include <gtest/gtest.h>

namespace lexstore::tools {
namespace {

// Every row holds on Windows and on Linux alike: the server and lexquery
// on either system must match the same words.
struct Folds {
    const char* word;
    const char* caseFolded;
    const char* loose;
};

const Folds kFolds[] = {
    {"Apple", "apple", "apple"},
    {"HACKER News", "hacker news", "hackernews"},
    {"\xC3\x9C" "ber", "\xC3\xBC" "ber", "uber"},                      // Über
    {"\xC3\x96l", "\xC3\xB6l", "ol"},                                    // Öl
    {"Caf'e", "caf'e", "cafe"},
    {"CAF\xC3\x89", "caf\xC3\xA9", "cafe"},                              // CAFÉ
    {"o'clock", "o'clock", "oclock"},
    {"ice-cream", "ice-cream", "icecream"},
    {"Stra\xC3\x9F" "e", "strasse", "strasse"},                          // Straße
    {"STRASSE", "strasse", "strasse"},
    {"\xEF\xAC\x81nd", "find", "find"},                                  // the fi ligature
    {"\xCE\x9B\xCE\x9F\xCE\x93\xCE\x9F\xCE\xA3", "\xCE\xBB\xCE\xBF\xCE\xB3\xCE\xBF\xCF\x83",
     "\xCE\xBB\xCE\xBF\xCE\xB3\xCE\xBF\xCF\x83"},                       // ΛΟΓΟΣ
    {"\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x83",
     "\xCE\xBB\xCE\xBF\xCE\xB3\xCE\xBF\xCF\x83"},                       // λόγος: accent and final sigma
    {"\xD0\x81\xD0\x96", "\xD1\x91\xD0\xB6", "\xD0\xB5\xD0\xB6"},        // ЁЖ
    {"\xE8\xAF\x8D\xE5\x85\xB8", "\xE8\xAF\x8D\xE5\x85\xB8", "\xE8\xAF\x8D\xE5\x85\xB8"},  // 词典
    {"\xEF\xBC\xA1\xEF\xBC\x91", "\xEF\xBD\x81\xEF\xBC\x91", "a1"},       // full-width A1
    {"x\xC2\xB2", "x\xC2\xB2", "x2"},                                    // x²
    {"na\xC3\xAFve", "na\xC3\xAFve", "naive"},
    {"e\xCC\x81t\xC3\xA9", "e\xCC\x81t\xC3\xA9", "ete"},                 // decomposed and composed é
    {"'--'", "'--'", ""},
    {"", "", ""},
};

TEST(WordFolding, FoldsCaseFullyAndLooselyAlikeOnEverySystem) {
    for (const Folds& row : kFolds) {
        EXPECT_EQ(FoldCase(std::string(row.word)), row.caseFolded) << row.word;
        EXPECT_EQ(FoldLoosely(std::string(row.word)), row.loose) << row.word;
    }
}

TEST(WordFolding, UsesTheSameFormsInUtf16) {
    EXPECT_EQ(FoldCase(std::u16string(u"\u00DCBER")), u"\u00FCber");
    EXPECT_EQ(FoldLoosely(std::u16string(u"\u00DCber-All")), u"uberall");
}

// Folding twice changes nothing: callers fold stored keys and queries
// separately and compare the results.
TEST(WordFolding, IsStable) {
    for (const Folds& row : kFolds) {
        EXPECT_EQ(FoldCase(FoldCase(std::string(row.word))), row.caseFolded) << row.word;
        EXPECT_EQ(FoldLoosely(FoldLoosely(std::string(row.word))), row.loose) << row.word;
    }
}

// Words of Latin letters fold unit by unit from a table; every unit of the
// table, between neighbours, must fold as the whole word does through the
// system's functions.
TEST(WordFolding, FoldsLatinUnitsAsTheWholeWordFolds) {
    std::u16string caseRoom, looseRoom;
    for (char16_t unit = 0x80; unit < 0x250; ++unit) {
        const std::u16string word = std::u16string(u"a") + unit + u"B-" + unit + u"\u00C9";
        const std::u16string caseFolded = system::FoldCase(word);
        const std::u16string loose = system::FoldCase(system::KeepBaseLettersAndDigits(caseFolded));
        const FoldedForms forms = FoldBoth(word, &caseRoom, &looseRoom);
        EXPECT_EQ(forms.caseFolded, caseFolded) << std::hex << int(unit);
        EXPECT_EQ(forms.loose, loose) << std::hex << int(unit);
    }
}

}  // namespace
}  // namespace lexstore::tools
