// Folded search over every key: one pass that finds equal keys and ranks
// near ones.
#include "folded_search.h"

#include "word_folding.h"

#include <algorithm>
#include <tuple>

namespace lexstore::tools {
namespace {

unsigned NearnessBound(const std::u16string& looseWord) { return looseWord.size() > 5 ? 2 : 1; }

struct Candidate {
    unsigned looseDistance;
    unsigned caseDistance;
    uint32_t index;

    bool operator<(const Candidate& other) const {
        return std::tie(looseDistance, caseDistance, index) <
               std::tie(other.looseDistance, other.caseDistance, other.index);
    }
};

}  // namespace

unsigned EditDistance(const std::u16string& a, const std::u16string& b, unsigned bound) {
    const size_t n = a.size(), m = b.size();
    if ((n > m ? n - m : m - n) > bound) return bound + 1;
    // Three rows of the table: two back for the exchange of neighbours.
    // Kept between calls, since a search measures every key.
    thread_local std::vector<unsigned> before, previous, current;
    before.assign(m + 1, 0);
    previous.assign(m + 1, 0);
    current.assign(m + 1, 0);
    for (size_t j = 0; j <= m; ++j) previous[j] = static_cast<unsigned>(j);
    for (size_t i = 1; i <= n; ++i) {
        current[0] = static_cast<unsigned>(i);
        unsigned rowLeast = current[0];
        for (size_t j = 1; j <= m; ++j) {
            const unsigned cost = a[i - 1] == b[j - 1] ? 0 : 1;
            unsigned d = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d = std::min(d, before[j - 2] + 1);
            current[j] = d;
            rowLeast = std::min(rowLeast, d);
        }
        if (rowLeast > bound) return bound + 1;
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return std::min(previous[m], bound + 1);
}

FoldedSearch SearchFolded(const std::u16string& word, uint32_t keyCount,
                          const std::function<bool(uint32_t, std::u16string*)>& readKey) {
    const std::u16string caseWord = FoldCase(word);
    const std::u16string looseWord = FoldLoosely(word);
    // A word of punctuation alone has an empty loose form; its case-folded
    // form is then all there is to measure against.
    const bool looseUsable = !looseWord.empty();
    const std::u16string& measured = looseUsable ? looseWord : caseWord;
    const unsigned bound = NearnessBound(measured);
    FoldedSearch found;
    std::vector<uint32_t> looseMatches;
    std::vector<Candidate> near;
    std::u16string key;
    for (uint32_t index = 0; index < keyCount; ++index) {
        if (!readKey(index, &key)) continue;
        const std::u16string caseKey = FoldCase(key);
        if (caseKey == caseWord) {
            found.matches.push_back(index);
            continue;
        }
        if (!found.matches.empty()) continue;  // a case match outranks all the rest
        const std::u16string looseKey = looseUsable ? FoldLoosely(caseKey) : caseKey;
        if (looseUsable && looseKey == looseWord) {
            looseMatches.push_back(index);
            continue;
        }
        if (!looseMatches.empty()) continue;
        const unsigned distance = EditDistance(looseKey, measured, bound);
        if (distance <= bound) near.push_back({distance, EditDistance(caseKey, caseWord, bound + 4), index});
    }
    if (!found.matches.empty()) {
        found.rule = FoldRule::Case;
    } else if (!looseMatches.empty()) {
        found.rule = FoldRule::Loose;
        found.matches = std::move(looseMatches);
    } else {
        std::sort(near.begin(), near.end());
        for (const Candidate& candidate : near) found.suggestions.push_back(candidate.index);
    }
    return found;
}

}  // namespace lexstore::tools
