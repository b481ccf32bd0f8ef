// What a structural check of a dictionary or store file found.
#pragma once

#include <cstdint>
#include <string>

namespace lexstore {

struct FileCheck {
    // Empty when the file passed; otherwise the first place that failed and
    // why, as "place: problem".
    std::string problem;
    // For a file that passed: what kind of file it is and how much was checked.
    std::string summary;

    bool Passed() const { return problem.empty(); }
};

// A key as the reports show it: UTF-8 in double quotes, with U+FFFD for
// unpaired surrogates.
std::string QuotedKey(const std::u16string& key);

// Numbers as the reports show them: decimal, and 0x-prefixed hexadecimal.
std::string Number(uint64_t value);
std::string Hex(uint64_t value);

}  // namespace lexstore
