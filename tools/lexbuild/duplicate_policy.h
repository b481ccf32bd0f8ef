// The --duplicates policy: what becomes of a key that an input gives more
// than once. Every reader decides it here, and refuses with the same words.
#pragma once

#include <string>
#include <string_view>

namespace lexbuild {

// What to do with a key that occurs more than once in one input.
enum class Duplicates {
    Error,  // each later occurrence is an error naming both lines
    First,  // the first occurrence is kept, later ones are left out silently
    Merge,  // one entry whose content joins all of them in input order
};

// Applies policy to a later occurrence of a key: Error refuses it with
// refuse(), First leaves it out, Merge has join() add it to the first.
// Gives what refuse() or join() gives, and true for one left out.
template <typename Refuse, typename Join>
bool OnRepeatedKey(Duplicates policy, Refuse refuse, Join join) {
    switch (policy) {
        case Duplicates::Error: return refuse();
        case Duplicates::First: return true;
        case Duplicates::Merge: return join();
    }
    return true;
}

// The message refusing a key given again under Duplicates::Error: what the
// input calls a key ("key", "headword", "word"), the key as written, and
// where it came first ("on line 3", "as entry 1 of the .idx").
std::string DuplicateRefusal(std::string_view noun, std::string_view key, std::string_view first);

}  // namespace lexbuild
