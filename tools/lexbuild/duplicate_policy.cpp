/*
 * Builds the single refusal message that every input reader gives for a repeated key under the
 * Error policy.
 */
#include "lexbuild/duplicate_policy.h"

namespace lexbuild {

std::string DuplicateRefusal(std::string_view noun, std::string_view key, std::string_view first) {
    return "duplicate " + std::string(noun) + " \"" + std::string(key) + "\", first " + std::string(first) +
           " (--duplicates first or merge keeps one entry)";
}

}  // namespace lexbuild
