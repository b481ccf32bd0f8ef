// The one way the tools read a number written by a person: on the command
// line, in a source's tag column or in a batch line.
#pragma once

#include <cstdint>
#include <string_view>

namespace lexstore::tools {

// What reading a number found.
enum class NumberRead { Ok, NotANumber, OutOfRange };

// A whole number in decimal, or in hexadecimal after 0x or 0X. Nothing else
// is taken: no blanks, no plus sign, no octal for a leading zero ("010" is
// ten). The signed form also takes a leading minus sign. *value is set only
// when the result is Ok.
NumberRead ReadNumber(std::string_view text, uint32_t* value);
NumberRead ReadNumber(std::string_view text, int32_t* value);

}  // namespace lexstore::tools
