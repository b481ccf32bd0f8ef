#include "common/numbers.h"

#include <charconv>
#include <limits>

namespace lexstore::tools {
namespace {

// The magnitude of text without a sign; from_chars takes no sign, prefix or
// blanks for an unsigned type, which is the strictness wanted.
NumberRead ReadMagnitude(std::string_view text, uint64_t limit, uint64_t* value) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return NumberRead::NotANumber;
    const char* end = text.data() + text.size();
    uint64_t parsed = 0;
    const auto [stop, rc] = std::from_chars(text.data(), end, parsed, base);
    if (rc == std::errc::invalid_argument || stop != end) return NumberRead::NotANumber;
    if (rc == std::errc::result_out_of_range || parsed > limit) return NumberRead::OutOfRange;
    *value = parsed;
    return NumberRead::Ok;
}

}  // namespace

NumberRead ReadNumber(std::string_view text, uint32_t* value) {
    uint64_t magnitude = 0;
    const NumberRead read = ReadMagnitude(text, std::numeric_limits<uint32_t>::max(), &magnitude);
    if (read == NumberRead::Ok) *value = static_cast<uint32_t>(magnitude);
    return read;
}

NumberRead ReadNumber(std::string_view text, int32_t* value) {
    const bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    // The most negative number has one more than the most positive.
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0);
    uint64_t magnitude = 0;
    const NumberRead read = ReadMagnitude(text, limit, &magnitude);
    if (read == NumberRead::Ok) {
        const int64_t signedValue = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        *value = static_cast<int32_t>(signedValue);
    }
    return read;
}

}  // namespace lexstore::tools
