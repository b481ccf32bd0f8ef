// Fuzz target: a dictionary's user data read as its description. Whatever
// is accepted must survive being written and read again unchanged.
#include "common/dictionary_description.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lexstore::tools;
    const std::string_view userData(reinterpret_cast<const char*>(data), size);
    const auto description = DecodeDescription(userData);
    if (!description) return 0;
    const auto again = DecodeDescription(EncodeDescription(*description));
    if (!again || again->title != description->title || again->url != description->url ||
        again->description != description->description) {
        __builtin_trap();
    }
    return 0;
}
