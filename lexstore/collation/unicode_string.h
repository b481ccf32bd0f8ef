#pragma once

#include <cstdint>

namespace lexstore {

// An owned UTF-16 string with a multibyte copy made on request.
class CUnicodeString {
public:
    CUnicodeString() = default;
    virtual ~CUnicodeString();
    CUnicodeString(const CUnicodeString&) = delete;
    CUnicodeString& operator=(const CUnicodeString&) = delete;

    void Assign(const char16_t* text);
    // Takes at most count units (fewer when the text ends sooner, the rest
    // zero-filled) and terminates at position count.
    void Assign(const char16_t* text, uint32_t count);
    // Converts the string to the code page; the result is owned by this
    // object until the next call or its destruction.
    const char* ToMultiByte(uint32_t codePage);

    const char16_t* Wide() const { return m_wide; }
    const char* Narrow() const { return m_narrow; }

private:
    void Free();

    char* m_narrow = nullptr;
    char16_t* m_wide = nullptr;
};

}  // namespace lexstore
