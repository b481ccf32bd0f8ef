#include "folded_search.h"

#include <gtest/gtest.h>

namespace lexstore::tools {
namespace {

// Keys in the order a dictionary keeps them (its index is the position).
const std::vector<std::u16string> kKeys = {
    u"aber", u"amber", u"Caf'e", u"cafe au lait", u"clock", u"Clock", u"o'", u"\u00F6l",
    u"strasse", u"\u00FCber", u"\u00FCberall", u"uberous",
};

FoldedSearch Search(const std::u16string& word, const std::vector<std::u16string>& keys = kKeys) {
    return SearchFolded(word, static_cast<uint32_t>(keys.size()), [&](uint32_t index, std::u16string* key) {
        *key = keys[index];
        return true;
    });
}

TEST(FoldedSearch, FindsKeysEqualUnderTheFirstRuleThatMatches) {
    struct Case {
        std::u16string word;
        FoldRule rule;
        std::vector<uint32_t> matches;
    };
    const Case cases[] = {
        {u"\u00DCber", FoldRule::Case, {9}},         // Über in lower-case keys
        {u"\u00D6L", FoldRule::Case, {7}},
        {u"STRASSE", FoldRule::Case, {8}},
        {u"Stra\u00DFe", FoldRule::Case, {8}},
        {u"CLOCK", FoldRule::Case, {4, 5}},          // every key of that folding
        {u"cafe", FoldRule::Loose, {2}},             // Caf'e
        {u"Caf\u00E9", FoldRule::Loose, {2}},
        {u"cafe-au-lait", FoldRule::Loose, {3}},
        {u"uber", FoldRule::Loose, {9}},
    };
    for (const Case& c : cases) {
        const FoldedSearch found = Search(c.word);
        EXPECT_EQ(found.rule, c.rule) << found.matches.size();
        EXPECT_EQ(found.matches, c.matches);
        EXPECT_TRUE(found.suggestions.empty());
    }
}

TEST(FoldedSearch, RanksNearKeysNearestFirst) {
    struct Case {
        std::u16string word;
        std::vector<uint32_t> suggestions;
    };
    const Case cases[] = {
        {u"o'clock", {4, 5}},  // oclock is one edit from both clocks; equally near, in key order
        {u"ambre", {1}},       // amber: neighbours exchanged; aber is two edits away
        {u"uberal", {10, 9}},  // überall one edit, über two: nearness before key order
        {u"xyzzy", {}},
        {u"'", {6}},           // nothing but punctuation: measured as it is written
    };
    for (const Case& c : cases) {
        const FoldedSearch found = Search(c.word);
        EXPECT_EQ(found.rule, FoldRule::None);
        EXPECT_TRUE(found.matches.empty());
        EXPECT_EQ(found.suggestions, c.suggestions);
    }
}

TEST(FoldedSearch, PassesOverKeysItCannotRead) {
    const std::vector<std::u16string> keys = {u"clock", u"Clock"};
    const FoldedSearch found = SearchFolded(u"CLOCK", 2, [&](uint32_t index, std::u16string* key) {
        *key = keys[index];
        return index == 1;
    });
    EXPECT_EQ(found.matches, std::vector<uint32_t> {1});
}

TEST(EditDistance, CountsInsertionsRemovalsReplacementsAndExchanges) {
    struct Case {
        std::u16string a, b;
        unsigned distance;
    };
    const Case cases[] = {
        {u"abc", u"abc", 0}, {u"abc", u"abd", 1}, {u"abc", u"ac", 1},  {u"abc", u"bac", 1},
        {u"abc", u"axyc", 2}, {u"", u"ab", 2},    {u"ab", u"", 2},      {u"abcdef", u"badcfe", 3},
        {u"kitten", u"sitting", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditDistance(c.a, c.b, 10), c.distance) << int(c.a.size()) << " " << int(c.b.size());
        EXPECT_EQ(EditDistance(c.b, c.a, 10), c.distance);
        // Past the bound every distance reads as bound + 1.
        if (c.distance > 1) {
            EXPECT_EQ(EditDistance(c.a, c.b, 1), 2u);
        }
    }
}

}  // namespace
}  // namespace lexstore::tools
