/*
 * Builds a UTF-16 string by copying the format unit by unit, putting the next argument in place of
 * each %s and one % in place of each %%.
 */
#include "framework/text_format.h"

namespace lexsetup {

std::u16string FormatText(std::u16string_view format, std::initializer_list<std::u16string_view> arguments) {
    std::u16string text;
    auto next = arguments.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        const char16_t unit = format[i];
        if (unit != u'%' || i + 1 == format.size()) {
            text += unit;
            continue;
        }
        const char16_t conversion = format[i + 1];
        if (conversion == u's') {
            if (next != arguments.end()) text += *next++;
            ++i;
        } else if (conversion == u'%') {
            text += u'%';
            ++i;
        } else {
            // Unknown conversion: only the % is copied here, and the unit after it is copied on
            // the next pass.
            text += unit;
        }
    }
    return text;
}

}  // namespace lexsetup
