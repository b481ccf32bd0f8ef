// Folded search over every key: one pass that finds equal keys and ranks
// near ones.
#include "common/folded_search.h"

#include "common/word_folding.h"

#include <algorithm>
#include <bit>
#include <tuple>

namespace lexstore::tools {

unsigned EditDistance(std::u16string_view a, std::u16string_view b, unsigned bound) {
    const size_t n = a.size(), m = b.size();
    const unsigned over = bound + 1;
    if ((n > m ? n - m : m - n) > bound) return over;
    // Three rows of the table, two back for the exchange of neighbours, each
    // worked out only within bound of the diagonal: a cell further off
    // stands for more than bound edits, and reads as over. Kept between
    // calls, since a search measures nearly every key.
    thread_local std::vector<unsigned> rows;
    if (rows.size() < 3 * (m + 2)) rows.resize(3 * (m + 2));
    unsigned* before = rows.data();
    unsigned* previous = before + (m + 2);
    unsigned* current = previous + (m + 2);
    const size_t firstEnd = std::min<size_t>(m, bound);
    for (size_t j = 0; j <= firstEnd; ++j) previous[j] = static_cast<unsigned>(j);
    previous[firstEnd + 1] = over;
    for (size_t i = 1; i <= n; ++i) {
        const size_t from = i > bound ? i - bound : 1;
        const size_t to = std::min(m, i + bound);
        current[from - 1] = from == 1 ? static_cast<unsigned>(i) : over;
        unsigned rowLeast = current[from - 1];
        for (size_t j = from; j <= to; ++j) {
            const unsigned cost = a[i - 1] == b[j - 1] ? 0 : 1;
            unsigned d = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d = std::min(d, before[j - 2] + 1);
            current[j] = d;
            rowLeast = std::min(rowLeast, d);
        }
        current[to + 1] = over;
        // Every later row builds on this one: once it is past the bound, so
        // is the distance.
        if (rowLeast > bound) return over;
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return std::min(previous[m], over);
}

bool FoldedSearcher::Candidate::operator<(const Candidate& other) const {
    return std::tie(looseDistance, caseDistance, index) <
           std::tie(other.looseDistance, other.caseDistance, other.index);
}

namespace {

// A unit's bit in a set of units: ASCII units share 64 bits, two to a bit,
// which only makes the sets look more alike; the rest have none.
uint64_t UnitBit(char16_t unit) { return unit < 0x80 ? uint64_t {1} << (unit & 63) : 0; }

}  // namespace

FoldedSearcher::FoldedSearcher(const std::u16string& word)
    : m_caseWord(FoldCase(word)), m_looseWord(FoldLoosely(word)), m_looseUsable(!m_looseWord.empty()),
      m_measured(m_looseUsable ? m_looseWord : m_caseWord), m_bound(m_measured.size() > 5 ? 2 : 1) {
    for (char16_t unit : m_measured) m_measuredUnits |= UnitBit(unit);
}

// Each unit of the key that the word lacks takes an edit of its own, and so
// does each different unit of the word that the key lacks; one edit mends
// at most one of each, and an exchange mends neither, so the larger count
// is a floor. Counting is much cheaper than measuring, and passes over
// most keys.
unsigned FoldedSearcher::FewestEdits(std::u16string_view key) const {
    uint64_t keyUnits = 0;
    unsigned foreign = 0;
    for (char16_t unit : key) {
        const uint64_t bit = UnitBit(unit);
        keyUnits |= bit;
        foreign += (bit & ~m_measuredUnits) != 0 ? 1 : 0;
    }
    return std::max(foreign, static_cast<unsigned>(std::popcount(m_measuredUnits & ~keyUnits)));
}

void FoldedSearcher::Consider(uint32_t index, std::u16string_view key) {
    const FoldedForms forms = FoldBoth(key, &m_caseRoom, &m_looseRoom);
    if (forms.caseFolded == m_caseWord) {
        m_caseMatches.push_back(index);
        return;
    }
    if (!m_caseMatches.empty()) return;  // a case match outranks all the rest
    if (m_looseUsable && forms.loose == m_looseWord) {
        m_looseMatches.push_back(index);
        return;
    }
    if (!m_looseMatches.empty()) return;
    const std::u16string_view measured = m_looseUsable ? forms.loose : forms.caseFolded;
    const size_t lengths = std::max(measured.size(), m_measured.size()) - std::min(measured.size(), m_measured.size());
    if (lengths > m_bound || FewestEdits(measured) > m_bound) return;
    const unsigned distance = EditDistance(measured, m_measured, m_bound);
    if (distance <= m_bound) {
        m_near.push_back({distance, EditDistance(forms.caseFolded, m_caseWord, m_bound + 4), index});
    }
}

FoldedSearch FoldedSearcher::Result() const {
    FoldedSearch found;
    if (!m_caseMatches.empty()) {
        found.rule = FoldRule::Case;
        found.matches = m_caseMatches;
    } else if (!m_looseMatches.empty()) {
        found.rule = FoldRule::Loose;
        found.matches = m_looseMatches;
    } else {
        std::vector<Candidate> near = m_near;
        std::sort(near.begin(), near.end());
        for (const Candidate& candidate : near) found.suggestions.push_back(candidate.index);
    }
    return found;
}

FoldedSearch SearchFolded(const std::u16string& word, uint32_t keyCount,
                          const std::function<bool(uint32_t, std::u16string*)>& readKey) {
    FoldedSearcher searcher(word);
    std::u16string key;
    for (uint32_t index = 0; index < keyCount; ++index) {
        if (readKey(index, &key)) searcher.Consider(index, key);
    }
    return searcher.Result();
}

}  // namespace lexstore::tools
