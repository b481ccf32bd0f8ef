#include "common/text_escapes.h"

namespace lexstore::tools {

bool Unescape(std::string_view text, std::string* out, std::string* what) {
    out->clear();
    out->reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            *out += text[i];
            continue;
        }
        // The index moves onto the escaped character, and reaching the end means the text ended in
        // a lone backslash.
        if (++i == text.size()) {
            *what = "backslash at the end of the text (write \\\\ for a backslash)";
            return false;
        }
        switch (text[i]) {
            case 'n': *out += '\n'; break;
            case 't': *out += '\t'; break;
            case '\\': *out += '\\'; break;
            default: {
                const auto byte = static_cast<unsigned char>(text[i]);
                // A printable ASCII character is quoted as it is. A blank, control or non-ASCII
                // byte is shown as two hex digits; a tab after the backslash reads 0x09.
                if (byte > 0x20 && byte < 0x7F) {
                    *what = std::string("unknown escape \\") + text[i];
                } else {
                    static constexpr char kHex[] = "0123456789ABCDEF";
                    *what = std::string("unknown escape: backslash before byte 0x") +
                            kHex[byte >> 4] + kHex[byte & 0xF];
                }
                // On failure out keeps what was unescaped before the bad escape.
                return false;
            }
        }
    }
    return true;
}

std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace lexstore::tools
