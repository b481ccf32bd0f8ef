#include "server/strategies.h"

#include "server/match_folding.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace lexd {
namespace {

// A regular expression may not hold a thread for long: ICU's limit for one
// key (in its steps, of the order of a millisecond each) and one for the
// whole search.
constexpr int32_t kPatternStepsPerKey = 50;
constexpr auto kPatternSearchTime = std::chrono::seconds(2);

bool StartsWith(const std::u32string& text, const std::u32string& start) {
    return text.size() >= start.size() && std::equal(start.begin(), start.end(), text.begin());
}

bool EndsWith(const std::u32string& text, const std::u32string& end) {
    return text.size() >= end.size() && std::equal(end.begin(), end.end(), text.end() - static_cast<ptrdiff_t>(end.size()));
}

// Whether a and b are exactly one edit apart: a character inserted,
// removed or replaced, or two neighbours exchanged. (Equal words are not:
// the exact strategy finds those.)
bool OneEditApart(const std::u32string& a, const std::u32string& b) {
    const size_t la = a.size(), lb = b.size();
    if (la > lb + 1 || lb > la + 1) return false;
    size_t prefix = 0;
    while (prefix < la && prefix < lb && a[prefix] == b[prefix]) ++prefix;
    if (prefix == la && prefix == lb) return false;
    size_t suffix = 0;
    while (suffix < la - prefix && suffix < lb - prefix && a[la - 1 - suffix] == b[lb - 1 - suffix]) ++suffix;
    const size_t restA = la - prefix - suffix, restB = lb - prefix - suffix;
    if (restA + restB <= 1) return true;             // one inserted or removed
    if (restA == 1 && restB == 1) return true;       // one replaced
    return restA == 2 && restB == 2 && a[prefix] == b[prefix + 1] && a[prefix + 1] == b[prefix];
}

bool HasWord(const std::u32string& text, const std::u32string& word) {
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && !u_isalnum(static_cast<UChar32>(text[i]))) ++i;
        const size_t start = i;
        while (i < text.size() && u_isalnum(static_cast<UChar32>(text[i]))) ++i;
        if (i > start && text.compare(start, i - start, word) == 0) return true;
    }
    return false;
}

using Test = std::function<bool(const Headword&)>;

void Scan(const Database& database, const Test& test, size_t limit, std::vector<uint32_t>* positions) {
    const auto& headwords = database.Headwords();
    for (uint32_t i = 0; i < headwords.size() && positions->size() < limit; ++i) {
        if (test(headwords[i])) positions->push_back(i);
    }
}

// The first position in the folded order whose key does not sort before word.
std::vector<uint32_t>::const_iterator FirstNotBefore(const Database& database, const std::u32string& word) {
    const auto& headwords = database.Headwords();
    return std::lower_bound(database.ByFoldedKey().begin(), database.ByFoldedKey().end(), word,
                            [&](uint32_t position, const std::u32string& probe) { return headwords[position].folded < probe; });
}

// Exact and prefix matches come from the folded order without a scan.
void ScanFolded(const Database& database, const std::u32string& word, bool prefix, size_t limit,
                std::vector<uint32_t>* positions) {
    const auto& headwords = database.Headwords();
    for (auto it = FirstNotBefore(database, word); it != database.ByFoldedKey().end() && positions->size() < limit; ++it) {
        const std::u32string& folded = headwords[*it].folded;
        if (prefix ? !StartsWith(folded, word) : folded != word) break;
        positions->push_back(*it);
    }
    std::sort(positions->begin(), positions->end());
}

// The headwords one edit away. With a small alphabet it is cheaper to make
// every word one edit away from the probe, from the characters the
// headwords use, and look each up in the folded order than to compare
// every headword; with a large one (a CJK dictionary, say) the scan is.
void MatchOneEdit(const Database& database, const std::u32string& word, size_t limit,
                  std::vector<uint32_t>* positions) {
    const std::u32string& alphabet = database.Alphabet();
    const size_t variants = (2 * word.size() + 1) * alphabet.size() + 2 * word.size();
    if (variants > database.Headwords().size() / 8) {
        Scan(database, [&](const Headword& h) { return OneEditApart(h.folded, word); }, limit, positions);
        return;
    }
    std::vector<std::u32string> candidates;
    for (size_t i = 0; i < word.size(); ++i) {
        candidates.push_back(word.substr(0, i) + word.substr(i + 1));
        if (i + 1 < word.size() && word[i] != word[i + 1]) {
            std::u32string exchanged = word;
            std::swap(exchanged[i], exchanged[i + 1]);
            candidates.push_back(exchanged);
        }
    }
    for (char32_t c : alphabet) {
        for (size_t i = 0; i <= word.size(); ++i) {
            candidates.push_back(word.substr(0, i) + c + word.substr(i));
            if (i < word.size() && word[i] != c) {
                std::u32string replaced = word;
                replaced[i] = c;
                candidates.push_back(replaced);
            }
        }
    }
    const auto& headwords = database.Headwords();
    for (const std::u32string& candidate : candidates) {
        for (auto it = FirstNotBefore(database, candidate);
             it != database.ByFoldedKey().end() && headwords[*it].folded == candidate; ++it) {
            positions->push_back(*it);
        }
    }
    std::sort(positions->begin(), positions->end());
    positions->erase(std::unique(positions->begin(), positions->end()), positions->end());
    if (positions->size() > limit) positions->resize(limit);
}

MatchOutcome MatchPattern(const Database& database, const std::string& pattern, size_t limit,
                          std::vector<uint32_t>* positions) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where {};
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), UREGEX_CASE_INSENSITIVE, where, status));
    if (U_FAILURE(status)) return MatchOutcome::BadPattern;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(status));
    if (U_FAILURE(status)) return MatchOutcome::BadPattern;
    matcher->setTimeLimit(kPatternStepsPerKey, status);
    const auto deadline = std::chrono::steady_clock::now() + kPatternSearchTime;
    const auto& headwords = database.Headwords();
    for (uint32_t i = 0; i < headwords.size() && positions->size() < limit; ++i) {
        if (i % 1024 == 0 && std::chrono::steady_clock::now() > deadline) return MatchOutcome::BadPattern;
        const icu::UnicodeString key = icu::UnicodeString::fromUTF8(headwords[i].key);
        status = U_ZERO_ERROR;
        matcher->reset(key);
        const bool found = matcher->find(status);
        // A pattern that runs out of time on one key is refused.
        if (status == U_REGEX_TIME_OUT) return MatchOutcome::BadPattern;
        if (U_SUCCESS(status) && found) positions->push_back(i);
    }
    return MatchOutcome::Matched;
}

}  // namespace

const std::vector<StrategyInfo>& Strategies() {
    static const std::vector<StrategyInfo> strategies = {
        {"exact", "Match headwords exactly (ignoring case)"},
        {"prefix", "Match prefixes"},
        {"suffix", "Match suffixes"},
        {"substring", "Match substring occurring anywhere in a headword"},
        {"re", "Regular expressions (ICU syntax)"},
        {"lev", "Match headwords one edit away (Levenshtein distance one)"},
        {"soundex", "Match using SOUNDEX algorithm"},
        {"word", "Match separate words within headwords"},
    };
    return strategies;
}

const char* DefaultStrategy() { return "lev"; }

std::string Soundex(const std::string& word) {
    // Codes of a to z; 0 for vowels and y, '-' for h and w, which do not
    // separate letters of the same code.
    static const char kCodes[] = "0123012-02245501262301-202";
    std::string code;
    char previous = 0;
    for (char32_t c : FoldLoosely(word)) {
        if (c < U'a' || c > U'z') continue;
        const char digit = kCodes[c - U'a'];
        if (code.empty()) {
            code += static_cast<char>(c - U'a' + 'A');
            previous = digit;
            continue;
        }
        if (digit == '-' ) continue;
        if (digit != '0' && digit != previous) code += digit;
        previous = digit;
        if (code.size() == 4) break;
    }
    if (!code.empty()) code.resize(4, '0');
    return code;
}

MatchOutcome MatchHeadwords(const Database& database, const std::string& strategyName, const std::string& word,
                            size_t limit, std::vector<uint32_t>* positions) {
    positions->clear();
    const std::string strategy = strategyName == "." ? DefaultStrategy() : strategyName;
    const std::u32string folded = FoldCase(word);
    if (strategy == "exact" || strategy == "prefix") {
        ScanFolded(database, folded, strategy == "prefix", limit, positions);
    } else if (strategy == "suffix") {
        Scan(database, [&](const Headword& h) { return EndsWith(h.folded, folded); }, limit, positions);
    } else if (strategy == "substring") {
        Scan(database, [&](const Headword& h) { return h.folded.find(folded) != std::u32string::npos; }, limit,
             positions);
    } else if (strategy == "re") {
        return MatchPattern(database, word, limit, positions);
    } else if (strategy == "lev") {
        MatchOneEdit(database, folded, limit, positions);
    } else if (strategy == "soundex") {
        const std::string code = Soundex(word);
        if (!code.empty()) Scan(database, [&](const Headword& h) { return Soundex(h.key) == code; }, limit, positions);
    } else if (strategy == "word") {
        Scan(database, [&](const Headword& h) { return HasWord(h.folded, folded); }, limit, positions);
    } else {
        return MatchOutcome::UnknownStrategy;
    }
    return MatchOutcome::Matched;
}

}  // namespace lexd
