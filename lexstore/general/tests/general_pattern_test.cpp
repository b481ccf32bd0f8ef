// Wildcard and similar-word search against a brute-force reference that
// reads every key and matches the patterns one by one.
#include "collation/string_compare.h"
#include "format/byte_order.h"
#include "general/search_engine_general.h"
#include "general/tests/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace lexstore::testing {
namespace {

bool Equal1(char16_t a, char16_t b) {
    CStringCompareCRT folding;
    return folding.Compare(&a, 1, &b, 1) == 0;
}

// The matching rule written out plainly, with the engine's collation.
bool ReferenceMatch(const std::u16string& k, const std::u16string& p) {
    size_t i = 0, j = 0;
    while (j < p.size()) {
        if (p[j] == u'*') {
            while (j < p.size() && (p[j] == u'*' || p[j] == u'?')) ++j;
            if (j == p.size()) return true;
            if (i == k.size()) return false;
            for (; i < k.size(); ++i) {
                if (ReferenceMatch(k.substr(i), p.substr(j))) return true;
            }
            return false;
        }
        if (i == k.size()) return false;
        if (p[j] != u'?' && !Equal1(k[i], p[j])) return false;
        ++i;
        ++j;
    }
    return i == k.size();
}

std::vector<std::u16string> ReferencePatterns(const std::u16string& s) {
    std::vector<std::u16string> out;
    for (size_t i = 0; i < s.size(); ++i) out.push_back(s.substr(0, i) + u"??" + s.substr(i + 1));
    for (size_t i = 0; i < s.size(); ++i) out.push_back(s.substr(0, i) + u"?" + s.substr(i + 1));
    for (size_t i = 1; i < s.size(); ++i) {
        std::u16string t = s;
        std::swap(t[i - 1], t[i]);
        out.push_back(t);
    }
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.size() > 1) out.push_back(s.substr(0, i) + s.substr(i + 1));
    }
    return out;
}

struct Fixture {
    TempDir dir;
    std::vector<std::u16string> sorted;
    CSearchEngineGeneral engine;

    explicit Fixture(const std::vector<std::u16string>& keys, uint32_t blockSize = 64) {
        std::vector<lexbuild::SourceEntry> entries;
        for (const std::u16string& key : keys) entries.push_back(TextEntry(key, u"t"));
        lexbuild::BuildOptions options;
        options.blockSize = blockSize;
        options.bucketSize = 4;
        const std::u16string path = WriteDictionary(dir, "p.dic", Compile(entries, options));
        EXPECT_EQ(engine.Open(path.c_str(), ACCESS_READ), LEX_OK);
        const uint32_t n = static_cast<uint32_t>(keys.size());
        for (uint32_t i = 0; i < n; ++i) {
            std::u16string key(300, u'\0');
            uint32_t size = 600;
            EXPECT_EQ(engine.GetKey(i, key.data(), &size), LEX_OK);
            key.resize(size / 2 - 1);
            sorted.push_back(key);
        }
    }

    std::vector<uint32_t> Wildcard(const std::u16string& pattern, uint32_t start, int32_t direction, int32_t count) {
        std::vector<uint32_t> indexes(static_cast<size_t>(std::max(count, 1)), 0xDEAD);
        int32_t n = count;
        EXPECT_EQ(engine.FindWildcard(pattern.c_str(), start, direction, &n, indexes.data()), LEX_OK);
        indexes.resize(static_cast<size_t>(n));
        return indexes;
    }

    std::vector<uint32_t> Similar(const std::u16string& probe, uint32_t start, int32_t direction, int32_t count) {
        std::vector<uint32_t> indexes(static_cast<size_t>(std::max(count, 1)), 0xDEAD);
        int32_t n = count;
        EXPECT_EQ(engine.FindSimilar(probe.c_str(), start, direction, &n, indexes.data()), LEX_OK);
        indexes.resize(static_cast<size_t>(n));
        return indexes;
    }
};

std::vector<std::u16string> RandomKeys(size_t count, uint32_t seed, const std::u16string& letters = u"abcdAB\u00E9") {
    std::mt19937 random(seed);
    std::set<std::u16string> keys;
    while (keys.size() < count) {
        std::u16string key;
        const size_t length = 1 + random() % 5;
        for (size_t i = 0; i < length; ++i) key += letters[random() % letters.size()];
        keys.insert(key);
    }
    return {keys.begin(), keys.end()};
}

bool SameFolded(const std::u16string& a, const std::u16string& b) {
    return CStringCompareCRT().Compare(a.c_str(), b.c_str()) == 0 && a.size() == b.size();
}

// Find over the sorted keys: the identical key, else the first equal up to
// case, else the first after the probe, else the last.
uint32_t ReferenceFind(const std::vector<std::u16string>& sorted, const std::u16string& probe) {
    CStringCompareCRT folding;
    for (uint32_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i] == probe) return i;
    }
    for (uint32_t i = 0; i < sorted.size(); ++i) {
        if (folding.Compare(sorted[i].c_str(), probe.c_str()) >= 0) return i;
    }
    return static_cast<uint32_t>(sorted.size() - 1);
}

// The wildcard scan done plainly, one key at a time: the start rule, the
// lower bound from the literal prefix, and the stop at the first key that
// no longer carries the literal part.
std::vector<uint32_t> ReferenceWildcard(const std::vector<std::u16string>& sorted, const std::u16string& pattern,
                                        uint32_t start, int32_t direction, uint32_t count) {
    const uint32_t n = static_cast<uint32_t>(sorted.size());
    int64_t b;
    if (direction == -1) {
        if (start == 0) return {};
        b = start >= n - 1 ? n - 1 : start - 1;
    } else {
        if (start != 0 && start >= n - 1) return {};
        b = start == 0 ? 0 : start + 1;
    }
    std::vector<uint32_t> found;
    if (pattern.empty()) {
        for (int64_t i = b + 1; i < n && found.size() < count; ++i) found.push_back(static_cast<uint32_t>(i));
        return found;
    }
    const size_t w = pattern.find_first_of(u"*?");
    const int64_t lo = w != std::u16string::npos && w > 0 ? ReferenceFind(sorted, pattern.substr(0, w)) : 0;
    const int64_t first = direction == 1 ? std::max(lo, b) : b;
    for (int64_t i = first; direction == 1 ? i < n : i >= lo; i += direction) {
        const std::u16string& key = sorted[static_cast<size_t>(i)];
        if (ReferenceMatch(key, pattern)) {
            found.push_back(static_cast<uint32_t>(i));
            if (found.size() == count) break;
        }
        if (w == 0) continue;
        const bool carries = w == std::u16string::npos ? SameFolded(key, pattern)
                                                       : SameFolded(key.substr(0, w), pattern.substr(0, w));
        if (!carries) break;
    }
    if (direction == -1) std::reverse(found.begin(), found.end());
    return found;
}

TEST(GeneralPattern, WildcardMatchesTheReferenceScan) {
    Fixture f(RandomKeys(300, 3), 32);
    const uint32_t n = static_cast<uint32_t>(f.sorted.size());
    const std::u16string patterns[] = {u"*",   u"a*",  u"*b",  u"a?",  u"?",    u"ab*c", u"*?",
                                       u"A*?", u"b?a", u"??",  u"*a*b*", u"abc",  u"ABD", u"\u00E9*",
                                       u"c*d?", u"?*", u"zz*", u"d",   u"",     u"ba",   u"B*",
                                       u"???", u"?*?", u"??*", u"a*?*b?", u"*??", u"*ba*", u"*AB*",
                                       u"*a?b*", u"?a*bc"};
    const uint32_t starts[] = {0, 1, 5, n / 3, n / 2, n - 2, n - 1, n + 10};
    for (const std::u16string& pattern : patterns) {
        SCOPED_TRACE(std::string(pattern.begin(), pattern.end()));
        for (int32_t direction : {1, -1}) {
            for (uint32_t start : starts) {
                for (uint32_t count : {1u, 3u, 1000u}) {
                    EXPECT_EQ(f.Wildcard(pattern, start, direction, static_cast<int32_t>(count)),
                              ReferenceWildcard(f.sorted, pattern, start, direction, count))
                        << "start " << start << " direction " << direction << " count " << count;
                }
            }
        }
    }
}

// Paging forwards through a pattern that starts with a wildcard lists every
// matching key exactly once.
TEST(GeneralPattern, WildcardPagesCoverEveryMatch) {
    Fixture f(RandomKeys(300, 4), 32);
    const uint32_t n = static_cast<uint32_t>(f.sorted.size());
    for (const std::u16string pattern : {u"*a", u"?b*", u"*"}) {
        std::vector<uint32_t> expected;
        for (uint32_t i = 0; i < n; ++i) {
            if (ReferenceMatch(f.sorted[i], pattern)) expected.push_back(i);
        }
        // Pages of one would stall at index 0: start 0 means "from 0" forwards.
        for (int32_t page : {2, 7}) {
            std::vector<uint32_t> forwards;
            for (uint32_t start = 0;;) {
                const std::vector<uint32_t> got = f.Wildcard(pattern, start, 1, page);
                forwards.insert(forwards.end(), got.begin(), got.end());
                if (got.size() < static_cast<size_t>(page)) break;
                start = got.back();
            }
            EXPECT_EQ(forwards, expected);
            std::vector<uint32_t> backwards;
            for (uint32_t start = n - 1;;) {
                const std::vector<uint32_t> got = f.Wildcard(pattern, start, -1, page);
                backwards.insert(backwards.begin(), got.begin(), got.end());
                if (got.size() < static_cast<size_t>(page) || got.front() == 0) break;
                start = got.front();
            }
            EXPECT_EQ(backwards, expected);
        }
    }
}

// Enough keys for a forward scan to walk the key area window after window:
// every key still matches as GetKey gives it, in both directions. Patterns
// of each exact length tell a key from any part of it.
TEST(GeneralPattern, ScansAcrossManyWindowsMatchTheReference) {
    Fixture f(RandomKeys(16000, 6), 4096);
    const uint32_t n = static_cast<uint32_t>(f.sorted.size());
    const auto all = static_cast<int32_t>(n);
    for (const std::u16string pattern :
         {u"*", u"?", u"??", u"???", u"????", u"?????", u"*ab?", u"?\u00E9*d", u"*AAb*", u"*bA*d", u"*\u00E9a*",
          u"*aab*b", u"*ab*"}) {
        SCOPED_TRACE(std::string(pattern.begin(), pattern.end()));
        for (uint32_t start : {0u, n / 3}) {
            EXPECT_EQ(f.Wildcard(pattern, start, 1, all), ReferenceWildcard(f.sorted, pattern, start, 1, n));
        }
        EXPECT_EQ(f.Wildcard(pattern, n - 1, -1, all), ReferenceWildcard(f.sorted, pattern, n - 1, -1, n));
    }
    for (const std::u16string probe : {u"abcdq", u"dddd\u00E9"}) {
        std::vector<uint32_t> expected;
        const std::vector<std::u16string> patterns = ReferencePatterns(probe);
        for (uint32_t i = 0; i < n; ++i) {
            const bool similar = std::any_of(patterns.begin(), patterns.end(),
                                             [&](const std::u16string& p) { return ReferenceMatch(f.sorted[i], p); });
            if (similar) expected.push_back(i);
        }
        EXPECT_GT(expected.size(), 1u);
        EXPECT_EQ(f.Similar(probe, 0, 1, all), expected);
        EXPECT_EQ(f.Similar(probe, n - 1, -1, all), expected);
    }
}

// Scans look ahead for a pattern's literal units through the key area,
// where a unit may differ from a literal only in the ASCII case bit; only
// the letters A to Z fold, and the units between keys are no part of any.
TEST(GeneralPattern, ScansFoldOnlyAsciiLettersAcrossTheKeyArea) {
    const std::u16string units = {u'q', u'Q', u'1', u'\x11', u'@', u'`', u'\u00E9', u'\u00C9', u'z'};
    Fixture f(RandomKeys(6000, 8, units), 4096);
    const uint32_t n = static_cast<uint32_t>(f.sorted.size());
    const auto all = static_cast<int32_t>(n);
    for (const std::u16string pattern : {u"*q*", u"*Q1*", u"*`*", u"*@*", u"*1*", u"*\x11?*", u"*\u00C9*",
                                         u"*q\u00E9*", u"?z*zq", u"*qqq*"}) {
        SCOPED_TRACE(std::string(pattern.begin(), pattern.end()));
        const std::vector<uint32_t> expected = ReferenceWildcard(f.sorted, pattern, 0, 1, n);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(f.Wildcard(pattern, 0, 1, all), expected);
        EXPECT_EQ(f.Wildcard(pattern, n - 1, -1, all), ReferenceWildcard(f.sorted, pattern, n - 1, -1, n));
    }
}

// Windows of keys without the literal, then windows with it: the look
// ahead of one window says nothing about the next.
TEST(GeneralPattern, ScansFindALiteralAfterWindowsWithoutIt) {
    std::vector<std::u16string> keys;
    for (int i = 0; i < 9000; ++i) {
        const std::string digits = std::to_string(100000 + i);
        keys.push_back(u"a" + std::u16string(digits.begin(), digits.end()));
        if (i % 9 == 0) keys.push_back(u"b" + std::u16string(digits.begin(), digits.end()) + u"z");
    }
    Fixture f(keys, 4096);
    const uint32_t n = static_cast<uint32_t>(f.sorted.size());
    const std::vector<uint32_t> expected = ReferenceWildcard(f.sorted, u"*z", 0, 1, n);
    EXPECT_EQ(expected.size(), 1000u);
    EXPECT_EQ(f.Wildcard(u"*z", 0, 1, static_cast<int32_t>(n)), expected);
}

// The walk over every key hands out what GetKey gives, across many windows
// of the key area; a damaged block costs the keys in it and no others.
TEST(GeneralPattern, KeyWalkGivesWhatGetKeyGives) {
    const std::vector<std::u16string> keys = RandomKeys(16000, 9);
    std::vector<lexbuild::SourceEntry> entries;
    for (const std::u16string& key : keys) entries.push_back(TextEntry(key, u"t"));
    lexbuild::BuildOptions options;
    options.blockSize = 4096;
    const std::vector<uint8_t> intact = Compile(entries, options);
    // The stored bytes of the block that holds the middle of the key area:
    // they follow the table of stored sizes and the blocks before it.
    const DictionaryHeader h = HeaderOf(intact);
    const uint64_t base = h.ImageBase();
    const uint64_t blockCount = (h.logicalEnd - base + h.blockSize - 1) / h.blockSize;
    const uint64_t middle = (h.keyAreaStart + h.keyAreaSize / 2 - base) / h.blockSize;
    uint64_t stored = base + 4 * blockCount;
    for (uint64_t b = 0; b < middle; ++b) stored += ReadU32LE(intact.data() + base + 4 * b);
    std::vector<uint8_t> damaged = intact;
    damaged[stored + 2] ^= 0xFF;
    damaged[stored + 3] ^= 0xFF;

    for (const bool damage : {false, true}) {
        SCOPED_TRACE(damage ? "damaged" : "intact");
        TempDir dir;
        const std::u16string path = WriteDictionary(dir, "k.dic", damage ? damaged : intact);
        CSearchEngineGeneral engine;
        ASSERT_EQ(engine.Open(path.c_str(), ACCESS_READ), LEX_OK);
        std::vector<std::pair<uint32_t, std::u16string>> walked, expected;
        const LexResult result = engine.VisitKeys(0, [&](uint32_t index, std::u16string_view key) {
            walked.emplace_back(index, std::u16string(key));
            return true;
        });
        for (uint32_t i = 0; i < keys.size(); ++i) {
            std::u16string key(300, u'\0');
            uint32_t size = 600;
            if (engine.GetKey(i, key.data(), &size) != LEX_OK) continue;
            key.resize(size / 2 - 1);
            expected.emplace_back(i, key);
        }
        EXPECT_EQ(result, damage ? LEX_E_INVALIDFILE : LEX_OK);
        EXPECT_EQ(walked, expected);
        // The damage is in the middle: some keys are lost, the last is not.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(expected.size() < keys.size(), damage);
        EXPECT_EQ(expected.back().first, keys.size() - 1);
    }
}

// A walk starts where it is asked to and ends where its visitor says.
TEST(GeneralPattern, KeyWalkStartsAndStopsWhereAsked) {
    Fixture f(RandomKeys(3000, 10), 4096);
    const uint32_t n = static_cast<uint32_t>(f.sorted.size());
    for (const auto& [first, last] : {std::pair {0u, 0u}, {1234u, 2345u}, {n - 1, n - 1}, {n / 2, n - 1}}) {
        std::vector<std::u16string> walked;
        EXPECT_EQ(f.engine.VisitKeys(first, [&](uint32_t index, std::u16string_view key) {
            EXPECT_EQ(index, first + walked.size());
            walked.emplace_back(key);
            return index < last;
        }), LEX_OK);
        EXPECT_EQ(walked, std::vector<std::u16string>(f.sorted.begin() + first, f.sorted.begin() + last + 1));
    }
    EXPECT_EQ(f.engine.VisitKeys(n, [](uint32_t, std::u16string_view) { return true; }), LEX_OK);
}

TEST(GeneralPattern, WildcardStartRuleAndEmptyPattern) {
    std::vector<std::u16string> keys;
    for (char16_t c = u'a'; c <= u'j'; ++c) keys.push_back(std::u16string(1, c));
    Fixture f(keys);
    EXPECT_EQ(f.Wildcard(u"*", 0, 1, 3), (std::vector<uint32_t> {0, 1, 2}));
    EXPECT_EQ(f.Wildcard(u"*", 2, 1, 3), (std::vector<uint32_t> {3, 4, 5}));
    EXPECT_EQ(f.Wildcard(u"*", 9, 1, 3), (std::vector<uint32_t> {}));
    EXPECT_EQ(f.Wildcard(u"*", 0, -1, 3), (std::vector<uint32_t> {}));
    EXPECT_EQ(f.Wildcard(u"*", 9, -1, 3), (std::vector<uint32_t> {7, 8, 9}));
    EXPECT_EQ(f.Wildcard(u"*", 5, -1, 3), (std::vector<uint32_t> {2, 3, 4}));
    // The empty pattern lists neighbours forwards, whatever the direction.
    EXPECT_EQ(f.Wildcard(u"", 0, 1, 3), (std::vector<uint32_t> {1, 2, 3}));
    EXPECT_EQ(f.Wildcard(u"", 4, -1, 3), (std::vector<uint32_t> {4, 5, 6}));
    EXPECT_EQ(f.Wildcard(u"", 9, -1, 3), (std::vector<uint32_t> {}));
    int32_t count = 2;
    uint32_t indexes[2];
    EXPECT_EQ(f.engine.FindWildcard(u"a*", 0, 0, &count, indexes), LEX_E_INVALIDARG);
    count = 0;
    EXPECT_EQ(f.engine.FindWildcard(u"a*", 0, 0, &count, indexes), LEX_OK) << "count 0 returns at once";
}

TEST(GeneralPattern, WildcardMatchRules) {
    struct Case {
        const char16_t* key;
        const char16_t* pattern;
        bool matches;
    };
    const Case cases[] = {
        {u"a", u"a*?", true},   {u"a", u"a?", false},   {u"ab", u"a?", true},  {u"AB", u"a*", true},
        {u"", u"*", true},      {u"", u"?", false},     {u"", u"", true},      {u"abc", u"*c", true},
        {u"abc", u"*b", false}, {u"abcbc", u"a*bc", true}, {u"\u00C9", u"\u00E9", false},
        {u"xyz", u"x**z", true},
    };
    for (const Case& c : cases) {
        const std::u16string key = c.key, pattern = c.pattern;
        EXPECT_EQ(CSearchEngineGeneral::WildcardMatch(key.data(), key.size(), pattern.data(), pattern.size()),
                  c.matches)
            << std::string(key.begin(), key.end()) << " ~ " << std::string(pattern.begin(), pattern.end());
        EXPECT_EQ(ReferenceMatch(key, pattern), c.matches);
    }
}

TEST(GeneralPattern, SimilarMatchesTheEditPatternsOneByOne) {
    Fixture f(RandomKeys(400, 5), 32);
    const uint32_t n = static_cast<uint32_t>(f.sorted.size());
    std::mt19937 random(9);
    std::vector<std::u16string> probes = {u"abc", u"a", u"ab", u"a?c", u"?b", u"zzzz", u"abcdx", u"b*", u"*"};
    for (int i = 0; i < 60; ++i) {
        std::u16string probe = f.sorted[random() % n];
        if (random() % 2) probe += u"q";  // mostly absent probes
        if (random() % 3 == 0) probe[random() % probe.size()] = u'?';
        probes.push_back(probe);
    }
    for (const std::u16string& probe : probes) {
        SCOPED_TRACE(std::string(probe.begin(), probe.end()));
        // Probes with an equal key are answered by the equal-key list.
        bool hasEqual = false;
        for (const std::u16string& key : f.sorted) hasEqual = hasEqual || CStringCompareCRT().Compare(key.c_str(), probe.c_str()) == 0;
        if (hasEqual) continue;
        std::vector<uint32_t> expected;
        const std::vector<std::u16string> patterns = ReferencePatterns(probe);
        for (uint32_t i = 0; i < n; ++i) {
            for (const std::u16string& pattern : patterns) {
                if (ReferenceMatch(f.sorted[i], pattern)) {
                    expected.push_back(i);
                    break;
                }
            }
        }
        EXPECT_EQ(f.Similar(probe, 0, 1, 10000), expected);
        EXPECT_EQ(f.Similar(probe, n - 1, -1, 10000), expected);
        // Paging forwards gives the same list.
        std::vector<uint32_t> paged;
        for (uint32_t start = 0;;) {
            const std::vector<uint32_t> got = f.Similar(probe, start, 1, 2);
            paged.insert(paged.end(), got.begin(), got.end());
            if (got.size() < 2) break;
            start = got.back();
        }
        EXPECT_EQ(paged, expected);
    }
}

TEST(GeneralPattern, SimilarListsEqualKeysAndOneEditNeighbours) {
    Fixture f({u"abd", u"ac", u"bac", u"axyc", u"abcd", u"zzz", u"Word", u"word", u"wordy"});
    auto indexOf = [&](const std::u16string& key) {
        return static_cast<uint32_t>(std::find(f.sorted.begin(), f.sorted.end(), key) - f.sorted.begin());
    };
    // 'abc' is absent; abd (substitution), ac (deletion), bac (exchange),
    // axyc (one character became two) and abcd (insertion) are one edit away.
    std::vector<uint32_t> expected = {indexOf(u"abd"), indexOf(u"ac"), indexOf(u"bac"), indexOf(u"axyc"),
                                      indexOf(u"abcd")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(f.Similar(u"abc", 0, 1, 10), expected);

    // Equal keys come first: the found one, then the ones before it going
    // down, then the ones after it; start and direction are not used.
    const uint32_t word = indexOf(u"word"), Word = indexOf(u"Word");
    std::u16string probe = u"word";
    uint32_t found = 0, match = 0;
    ASSERT_EQ(f.engine.Find(probe.data(), &found, &match), LEX_OK);
    ASSERT_EQ(found, word);
    ASSERT_EQ(Word + 1, word);  // case variants lie together, "Word" first
    EXPECT_EQ(f.Similar(u"word", 5, 0, 10), (std::vector<uint32_t> {word, Word}));
    EXPECT_EQ(f.Similar(u"WORD", 5, 0, 10), (std::vector<uint32_t> {Word, word}));

    int32_t count = 3;
    uint32_t indexes[3];
    EXPECT_EQ(f.engine.FindSimilar(u"abc", 0, 0, &count, indexes), LEX_E_INVALIDARG);
    // A probe longer than the longest key plus one finds nothing.
    EXPECT_EQ(f.Similar(u"abcdefg", 0, 1, 10), (std::vector<uint32_t> {}));
    EXPECT_EQ(f.Similar(u"", 0, 1, 10), (std::vector<uint32_t> {}));
}

}  // namespace
}  // namespace lexstore::testing
