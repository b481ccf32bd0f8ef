// A second look for a word that has no key of its own: keys equal to it
// under case folding, then under the loose form, and otherwise the keys
// nearest to it, ranked by edit distance over the folded forms.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lexstore::tools {

// The rule under which a key equals the word.
enum class FoldRule { None, Case, Loose };

struct FoldedSearch {
    FoldRule rule = FoldRule::None;
    // The keys equal to the word under rule, in key order.
    std::vector<uint32_t> matches;
    // When nothing matched: the keys near the word, nearest first (fewest
    // edits between the loose forms, then between the case-folded forms,
    // then key order).
    std::vector<uint32_t> suggestions;
};

// The search over keys handed in one at a time, in key order, from
// wherever the caller reads them fastest. A key is near when its loose form
// lies within one edit of the word's (two for words of more than five
// letters and digits).
class FoldedSearcher {
public:
    explicit FoldedSearcher(const std::u16string& word);

    void Consider(uint32_t index, std::u16string_view key);

    // What the keys considered so far hold.
    FoldedSearch Result() const;

private:
    struct Candidate {
        unsigned looseDistance;
        unsigned caseDistance;
        uint32_t index;

        bool operator<(const Candidate& other) const;
    };

    // A lower bound of the edits between key and m_measured.
    unsigned FewestEdits(std::u16string_view key) const;

    std::u16string m_caseWord;
    std::u16string m_looseWord;
    // A word of punctuation alone has an empty loose form; its case-folded
    // form is then all there is to measure against.
    bool m_looseUsable;
    // The word's form that keys are measured against.
    std::u16string m_measured;
    unsigned m_bound;
    // The units of m_measured, one bit each (see FewestEdits).
    uint64_t m_measuredUnits = 0;
    std::vector<uint32_t> m_caseMatches;
    std::vector<uint32_t> m_looseMatches;
    std::vector<Candidate> m_near;
    // Where the key at hand is folded, kept between keys so that folding an
    // ASCII key allocates nothing.
    std::u16string m_caseRoom;
    std::u16string m_looseRoom;
};

// Searches keys 0 to keyCount - 1, each read by readKey (a key it cannot
// read is passed over).
FoldedSearch SearchFolded(const std::u16string& word, uint32_t keyCount,
                          const std::function<bool(uint32_t, std::u16string*)>& readKey);

// Edits (a character inserted, removed or replaced, or two neighbours
// exchanged) that turn a into b; any number above bound is reported as
// bound + 1, which lets the count stop early.
unsigned EditDistance(std::u16string_view a, std::u16string_view b, unsigned bound);

}  // namespace lexstore::tools
