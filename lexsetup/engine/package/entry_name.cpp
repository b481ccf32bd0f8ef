#include "engine/package/entry_name.h"

namespace lexsetup {
namespace {

bool IsForbiddenUnit(char16_t unit) {
    if (unit < 0x20 || unit == 0x7F) return true;
    switch (unit) {
    case u'\\': case u'/': case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
        return true;
    default:
        return false;
    }
}

bool OnlyDotsAndSpaces(const std::u16string& text) {
    return text.find_first_not_of(u". ") == std::u16string::npos;
}

bool EndsInDotOrSpace(const std::u16string& text) {
    return !text.empty() && (text.back() == u'.' || text.back() == u' ');
}

// Windows takes these names for devices, whatever follows the first dot and
// whatever trailing spaces follow the name.
bool IsDeviceName(const std::u16string& fileName) {
    std::u16string stem = LowerAsciiLetters(fileName.substr(0, fileName.find(u'.')));
    while (!stem.empty() && stem.back() == u' ') stem.pop_back();
    static const char16_t* const kDevices[] = {u"con", u"prn", u"aux", u"nul", u"conin$", u"conout$"};
    for (const char16_t* device : kDevices) {
        if (stem == device) return true;
    }
    // com1 to com9 and lpt1 to lpt9, also with the superscript digits ¹ ² ³.
    if (stem.size() == 4 && (stem.compare(0, 3, u"com") == 0 || stem.compare(0, 3, u"lpt") == 0)) {
        const char16_t digit = stem[3];
        return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
               digit == u'\u00B3';
    }
    return false;
}

}  // namespace

bool IsSafeEntryFileName(const std::u16string& name, const std::u16string& extension) {
    const std::u16string fileName = name + extension;
    for (char16_t unit : fileName) {
        if (IsForbiddenUnit(unit)) return false;
    }
    // The name alone also names the entry's image and its configuration section.
    return !OnlyDotsAndSpaces(name) && !OnlyDotsAndSpaces(fileName) && !EndsInDotOrSpace(name) &&
           !EndsInDotOrSpace(extension) && !IsDeviceName(fileName) && !IsDeviceName(name);
}

std::u16string LowerAsciiLetters(std::u16string text) {
    for (char16_t& unit : text) {
        if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + (u'a' - u'A'));
    }
    return text;
}

}  // namespace lexsetup
