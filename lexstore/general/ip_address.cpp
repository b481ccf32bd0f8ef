/*
 * Turns an IP-address query into an address and puts that address into entry text. A dotted quad
 * is parsed by hand, and anything else is checked as a host name and handed to the platform
 * resolver. FindRange finds the range holding an address by binary search over a range block's
 * 32-bit starts, which it takes to be ascending. PatchEntryText then writes the address as
 * "a.b.c.d" into the entry's word element and after that into its base-form element.
 */
#include "general/ip_address.h"

#include "format/byte_order.h"
#include "format/dictionary_format.h"
#include "platform/platform.h"

#include <cstdio>

namespace lexstore {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLabelCharacter(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// One part of a dotted quad as strtoul reads it: spaces, then digits up to
// the first other character; saturates rather than wraps.
uint64_t ReadPart(const std::string& part) {
    size_t i = 0;
    while (i < part.size() && part[i] == ' ') ++i;
    uint64_t value = 0;
    for (; i < part.size() && IsDigit(part[i]); ++i) {
        value = value * 10 + static_cast<uint64_t>(part[i] - '0');
        // Pinning at one above the 32-bit maximum keeps further digits from wrapping. A part like
        // "99999999999" thus stays above 255 and fails.
        if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull + 1;
    }
    return value;
}

const std::u16string kWordOpen = u"<\u5355\u8BCD><![CDATA[";
const std::u16string kWordClose = u"]]></\u5355\u8BCD>";
const std::u16string kBaseOpen = u"<\u5355\u8BCD\u539F\u578B><![CDATA[";
const std::u16string kBaseClose = u"]]></\u5355\u8BCD\u539F\u578B>";
constexpr size_t kMostPlaceholder = 11;

// Replaces the text between the open and close markers (searched from
// position from) with replacement. expectedLength, when nonzero, is the
// length the old text must have; oldLength receives it.
LexResult ReplaceElement(std::u16string* text, size_t capacity, size_t from, const std::u16string& open,
                         const std::u16string& close, const std::u16string& replacement,
                         size_t expectedLength, size_t* oldLength, size_t* closeEnd) {
    const size_t opened = text->find(open, from);
    if (opened == std::u16string::npos) return LEX_E_NOTFOUND;
    const size_t begin = opened + open.size();
    const size_t closed = text->find(close, begin);
    if (closed == std::u16string::npos) return LEX_E_NOTFOUND;
    const size_t length = closed - begin;
    // Each placeholder is 1 to kMostPlaceholder units long. The base-form call passes the word's
    // old length, so both placeholders must have the same length.
    if (length < 1 || length > kMostPlaceholder || (expectedLength != 0 && length != expectedLength)) {
        return LEX_E_NOTFOUND;
    }
    // The rest of the text, terminator included, must still fit when it
    // moves towards the end; a text that would not is left as it is.
    const size_t rest = text->size() - closed + 1;
    if (replacement.size() > length && closed + rest + (replacement.size() - length) >= capacity) {
        return LEX_E_NOTFOUND;
    }
    text->replace(begin, length, replacement);
    *oldLength = length;
    *closeEnd = begin + replacement.size() + close.size();
    return LEX_OK;
}

}  // namespace

bool ParseDottedQuad(const std::string& input, uint32_t* address) {
    // Only the first 31 characters are looked at.
    const std::string text = input.substr(0, 31);
    if (text.empty()) return false;
    int dots = 0;
    for (char c : text) {
        if (c == '.' && ++dots > 3) return false;
        if (c != '.' && c != ' ' && !IsDigit(c)) return false;
    }
    // Only digits, spaces and exactly three dots get here. "1.2.3." has an empty last part, which
    // reads as 0.
    if (dots != 3) return false;
    uint32_t value = 0;
    size_t begin = 0;
    for (int part = 0; part < 4; ++part) {
        const size_t end = part < 3 ? text.find('.', begin) : text.size();
        // ReadPart stops at the first non-digit, so a part "1 2" reads as 1.
        const uint64_t number = ReadPart(text.substr(begin, end - begin));
        if (number > 255) return false;
        value = (value << 8) | static_cast<uint32_t>(number);
        begin = end + 1;
    }
    *address = value;
    return true;
}

int ValidateHostName(std::string* text) {
    if (text == nullptr) return -1;
    size_t start = 0;
    while (start < text->size() && (*text)[start] == ' ') ++start;
    if (start == text->size()) return -1;

    // A scheme of up to 10 label characters before "://" is skipped. Nothing label-like after it
    // gives -2.
    const size_t scheme = text->find("://", start);
    size_t host = start;
    if (scheme != std::string::npos) {
        if (scheme - start > 10) return -1;
        for (size_t i = start; i < scheme; ++i) {
            if (!IsLabelCharacter((*text)[i])) return -1;
        }
        host = scheme + 3;
        if (host == text->size() || !IsLabelCharacter((*text)[host])) return -2;
    }
    size_t at = host;
    while (at < text->size() && IsLabelCharacter((*text)[at])) ++at;
    // The first label must end at a dot or at the end of the text.
    if (at < text->size() && (*text)[at] != '.') return -3;
    // "abc." is a single label with a trailing dot: the dot is dropped and the text counts as a
    // host name.
    if (at + 1 == text->size()) {  // a dot, and the last character
        text->pop_back();
        return 0;
    }
    // A bare word is 1, but after a scheme it is malformed.
    if (at == text->size()) return scheme == std::string::npos ? 1 : -1;
    // A doubled dot right after the first label gives -1, while one further on gives -3.
    if ((*text)[at + 1] == '.') return -1;
    for (size_t i = at; i < text->size(); ++i) {
        const char c = (*text)[i];
        if (c == '.' && i + 1 < text->size() && (*text)[i + 1] == '.') return -3;
        if (c != '.' && !IsLabelCharacter(c)) return -3;
    }
    return 0;
}

bool ResolveHostName(std::string text, uint32_t* address) {
    if (ValidateHostName(&text) != 0) return false;
    return platform::ResolveHostName(text.c_str(), address);
}

LexResult FindRange(const uint8_t* block, uint32_t size, uint32_t address, uint32_t* index, uint32_t* start) {
    if (size <= 4 || size < kRangeBlockFixedSize + 4) return LEX_E_INVALIDARG;
    // For example, a 40-byte block gives 5 starts.
    const uint32_t count = size / 4 - 5;
    auto startOf = [block](uint32_t k) { return ReadU32LE(block + kRangeStartsOffset + 4 * k); };
    // The last range has no end, and the loop compares against middle + 1, so the last range is
    // settled before the search.
    if (address >= startOf(count - 1)) {
        *index = count - 1;
        *start = startOf(count - 1);
        return LEX_OK;
    }
    // high never exceeds count - 1, so startOf(middle + 1) stays in the block. An address below
    // the first start narrows to low == high == 0 and falls out as not found.
    uint32_t low = 0, high = count - 1;
    while (low < high) {
        const uint32_t middle = (low + high) / 2;
        if (startOf(middle) <= address && address < startOf(middle + 1)) {
            *index = middle;
            *start = startOf(middle);
            return LEX_OK;
        }
        if (address >= startOf(middle + 1)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return LEX_E_NOTFOUND;
}

LexResult PatchEntryText(uint32_t address, uint32_t size, uint8_t* buffer) {
    // capacity is counted in UTF-16 units. Its last unit is forced to 0 so the copy below stops
    // inside the buffer.
    const size_t capacity = size / 2;
    if (capacity == 0) return LEX_E_NOTFOUND;
    WriteU16LE(buffer + 2 * (capacity - 1), 0);
    std::u16string text;
    for (size_t i = 0; i < capacity; ++i) {
        const char16_t unit = ReadU16LE(buffer + 2 * i);
        if (unit == 0) break;
        text.push_back(unit);
    }
    char formatted[16];
    std::snprintf(formatted, sizeof formatted, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF);
    const std::u16string replacement(formatted, formatted + std::char_traits<char>::length(formatted));

    // Writes the edited text back with its terminator, and clears the last unit again in case the
    // text now reaches it.
    auto store = [&] {
        for (size_t i = 0; i < text.size(); ++i) WriteU16LE(buffer + 2 * i, text[i]);
        WriteU16LE(buffer + 2 * text.size(), 0);
        WriteU16LE(buffer + 2 * (capacity - 1), 0);
    };
    size_t wordLength = 0, closeEnd = 0, ignored = 0;
    LexResult result = ReplaceElement(&text, capacity, 0, kWordOpen, kWordClose, replacement, 0, &wordLength, &closeEnd);
    if (result != LEX_OK) return result;
    store();
    // The search resumes at the word's closing marker. If the base form fails, the word's
    // replacement already stored stays in the buffer.
    result = ReplaceElement(&text, capacity, closeEnd - kWordClose.size(), kBaseOpen, kBaseClose, replacement,
                            wordLength, &ignored, &closeEnd);
    if (result != LEX_OK) return result;
    store();
    return LEX_OK;
}

}  // namespace lexstore
