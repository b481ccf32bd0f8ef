#include "common/folded_search.h"

#include "common/word_folding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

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

// The whole table, with nothing passed over: what the bounded count must
// agree with wherever the distance is within its bound.
unsigned PlainDistance(const std::u16string& a, const std::u16string& b) {
    std::vector<std::vector<unsigned>> d(a.size() + 1, std::vector<unsigned>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<unsigned>(i);
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<unsigned>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

std::u16string RandomWord(std::mt19937& random, const std::u16string& units, size_t longest) {
    std::u16string word;
    const size_t length = random() % (longest + 1);
    for (size_t i = 0; i < length; ++i) word += units[random() % units.size()];
    return word;
}

// Few units, so that near and equal words are common.
TEST(EditDistance, AgreesWithTheWholeTableUpToTheBound) {
    std::mt19937 random(25);
    for (int round = 0; round < 20000; ++round) {
        const std::u16string a = RandomWord(random, u"abc", 9), b = RandomWord(random, u"abc", 9);
        const unsigned bound = random() % 5;
        const unsigned plain = PlainDistance(a, b);
        EXPECT_EQ(EditDistance(a, b, bound), std::min(plain, bound + 1))
            << std::string(a.begin(), a.end()) << " " << std::string(b.begin(), b.end()) << " " << bound;
    }
}

// The search over keys with every unit that folds, measured plainly: each
// key folded alone, the whole table for every distance, then sorted.
FoldedSearch PlainSearch(const std::u16string& word, const std::vector<std::u16string>& keys) {
    const std::u16string caseWord = FoldCase(word), looseWord = FoldLoosely(word);
    const std::u16string& measured = looseWord.empty() ? caseWord : looseWord;
    const unsigned bound = measured.size() > 5 ? 2 : 1;
    FoldedSearch found;
    std::vector<uint32_t> loose;
    std::vector<std::tuple<unsigned, unsigned, uint32_t>> near;
    for (uint32_t i = 0; i < keys.size(); ++i) {
        const std::u16string caseKey = FoldCase(keys[i]), looseKey = FoldLoosely(keys[i]);
        if (caseKey == caseWord) found.matches.push_back(i);
        if (!looseWord.empty() && looseKey == looseWord) loose.push_back(i);
        const unsigned distance = PlainDistance(looseWord.empty() ? caseKey : looseKey, measured);
        if (distance <= bound) near.emplace_back(distance, std::min(PlainDistance(caseKey, caseWord), bound + 5), i);
    }
    if (!found.matches.empty()) {
        found.rule = FoldRule::Case;
    } else if (!loose.empty()) {
        found.rule = FoldRule::Loose;
        found.matches = loose;
    } else {
        std::sort(near.begin(), near.end());
        for (const auto& candidate : near) found.suggestions.push_back(std::get<2>(candidate));
    }
    return found;
}

TEST(FoldedSearch, FindsWhatMeasuringEveryKeyPlainlyFinds) {
    // Letters in both cases, accented ones, punctuation, a space, a digit
    // and a unit whose bit an ASCII letter shares ('!' and 'a').
    const std::u16string units = u"abcAB\u00E9\u00C9' -1!";
    std::mt19937 random(27);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::u16string> keys;
        for (int k = 0; k < 40; ++k) keys.push_back(RandomWord(random, units, 8));
        const std::u16string word = RandomWord(random, units, 8);
        const FoldedSearch found = Search(word, keys), plain = PlainSearch(word, keys);
        EXPECT_EQ(found.rule, plain.rule) << round;
        EXPECT_EQ(found.matches, plain.matches) << round;
        EXPECT_EQ(found.suggestions, plain.suggestions) << round;
    }
}

}  // namespace
}  // namespace lexstore::tools
