/*
 * Holds a heap-owned, zero-terminated UTF-16 copy of a text and, when asked, a multibyte
 * conversion of it made through the platform layer. Assign and the destructor release both buffers
 * through Free before anything new is made, while ToMultiByte replaces only the narrow copy.
 */
#include "collation/unicode_string.h"

#include "platform/platform.h"

#include <cstddef>
#include <new>

namespace lexstore {

CUnicodeString::~CUnicodeString() { Free(); }

void CUnicodeString::Free() {
    delete[] m_narrow;
    delete[] m_wide;
    m_narrow = nullptr;
    m_wide = nullptr;
}

void CUnicodeString::Assign(const char16_t* text) {
    Free();
    uint32_t length = 0;
    while (text[length] != u'\0') ++length;
    // If allocation fails, the object is left empty with Wide() null, because Free has already
    // run.
    m_wide = new (std::nothrow) char16_t[length + 1];
    if (m_wide == nullptr) return;
    for (uint32_t i = 0; i <= length; ++i) m_wide[i] = text[i];
}

void CUnicodeString::Assign(const char16_t* text, uint32_t count) {
    Free();
    m_wide = new (std::nothrow) char16_t[static_cast<size_t>(count) + 1];
    if (m_wide == nullptr) return;
    uint32_t i = 0;
    for (; i < count && text[i] != u'\0'; ++i) m_wide[i] = text[i];
    for (; i <= count; ++i) m_wide[i] = u'\0';
}

const char* CUnicodeString::ToMultiByte(uint32_t codePage) {
    delete[] m_narrow;
    m_narrow = nullptr;
    // A first call with no output buffer sizes the result, and a second call converts into a
    // buffer one byte larger. With no wide text the result is an empty string.
    const int32_t needed = m_wide != nullptr ? platform::ToMultiByte(codePage, m_wide, -1, nullptr, 0) : 0;
    const int32_t capacity = needed + 1;
    m_narrow = new (std::nothrow) char[static_cast<size_t>(capacity)];
    if (m_narrow == nullptr) return nullptr;
    const int32_t written =
        m_wide != nullptr ? platform::ToMultiByte(codePage, m_wide, -1, m_narrow, capacity) : 0;
    // Terminates after what was written when that fits, and otherwise at position 0, so a failed
    // or zero-length conversion gives an empty string.
    m_narrow[written > 0 && written < capacity ? written : 0] = '\0';
    return m_narrow;
}

}  // namespace lexstore
