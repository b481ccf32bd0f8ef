/*
 * Formats keys and numbers for check reports: UTF-16 keys become quoted UTF-8, and numbers become
 * decimal or uppercase 0x hexadecimal.
 */
#include "format/file_check.h"

#include <cstdint>
#include <cstdio>

namespace lexstore {

std::string QuotedKey(const std::u16string& key) {
    std::string out = "\"";
    for (size_t i = 0; i < key.size(); ++i) {
        uint32_t c = key[i];
        // A high surrogate followed by a low one joins into one code point, and ++i consumes the
        // low unit. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < key.size() && key[i + 1] >= 0xDC00 && key[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (key[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // The code point takes 1 to 4 bytes by range. Example: 0x1F600 takes the four-byte form F0
        // 9F 98 80.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out + "\"";
}

std::string Number(uint64_t value) { return std::to_string(value); }

std::string Hex(uint64_t value) {
    // 24 bytes hold "0x", at most 16 hex digits and the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace lexstore
