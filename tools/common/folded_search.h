// A second look for a word that has no key of its own: keys equal to it
// under case folding, then under the loose form, and otherwise the keys
// nearest to it, ranked by edit distance over the folded forms.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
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

// Searches keys 0 to keyCount - 1, each read by readKey (a key it cannot
// read is passed over). A key is near when its loose form lies within one
// edit of the word's (two for words of more than five letters and digits).
FoldedSearch SearchFolded(const std::u16string& word, uint32_t keyCount,
                          const std::function<bool(uint32_t, std::u16string*)>& readKey);

// Edits (a character inserted, removed or replaced, or two neighbours
// exchanged) that turn a into b; any number above bound is reported as
// bound + 1, which lets the count stop early.
unsigned EditDistance(const std::u16string& a, const std::u16string& b, unsigned bound);

}  // namespace lexstore::tools
