// Key collation of both engines: the locale-aware comparison of the platform
// with a C-runtime comparison behind it for when the platform refuses.
#pragma once

#include <cstdint>
#include <string>

namespace lexstore {

// Comparison flags (those of CompareString).
constexpr uint32_t kFlagsStringSort = 0x1000;            // case-sensitive string sort
constexpr uint32_t kFlagsStringSortIgnoreCase = 0x1001;  // case-insensitive string sort

// The C runtime's case folding in its default locale: A to Z become a to z,
// nothing else changes. Two one-character strings are equal under the
// case-insensitive CRT collation exactly when their units fold alike.
constexpr char16_t CrtFoldCase(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

class CStringCompare {
public:
    virtual void SetLocale(uint32_t lcid) = 0;
    virtual void SetFlags(uint32_t flags) = 0;
    // A length of -1 means up to the terminating NUL; otherwise exactly that
    // many code units. Only the sign of the result counts.
    virtual int32_t Compare(const char16_t* first, int32_t firstLength, const char16_t* second,
                            int32_t secondLength) const = 0;
    virtual int32_t Compare(const char16_t* first, const char16_t* second) const;
    // A NUL-terminated text's sort key, whose byte order is the order of
    // Compare; false when there is none, and then callers compare.
    virtual bool SortKey(const char16_t* text, std::string* key) const;
    virtual ~CStringCompare() = default;
};

// Locale-independent: code-unit order, or the C runtime's case-insensitive
// order (A to Z fold to a to z) when the ignore-case bit is set.
class CStringCompareCRT : public CStringCompare {
public:
    CStringCompareCRT();
    using CStringCompare::Compare;
    void SetLocale(uint32_t lcid) override;
    void SetFlags(uint32_t flags) override;
    int32_t Compare(const char16_t* first, int32_t firstLength, const char16_t* second,
                    int32_t secondLength) const override;

    uint32_t Locale() const { return m_lcid; }
    uint32_t Flags() const { return m_flags; }

private:
    uint32_t m_lcid;  // kept for the record; the comparison ignores it
    uint32_t m_flags;
};

// The NT family: compares UTF-16 text with the platform's collation.
class CStringCompareNT : public CStringCompare {
public:
    CStringCompareNT();
    using CStringCompare::Compare;
    void SetLocale(uint32_t lcid) override;
    void SetFlags(uint32_t flags) override;
    int32_t Compare(const char16_t* first, int32_t firstLength, const char16_t* second,
                    int32_t secondLength) const override;
    bool SortKey(const char16_t* text, std::string* key) const override;

private:
    uint32_t m_lcid;
    uint32_t m_flags;
    CStringCompareCRT m_fallback;
};

// The 9x family: converts both strings to the locale's multibyte code page and
// compares them there.
class CStringCompare9x : public CStringCompare {
public:
    CStringCompare9x();
    using CStringCompare::Compare;
    void SetLocale(uint32_t lcid) override;
    void SetFlags(uint32_t flags) override;
    int32_t Compare(const char16_t* first, int32_t firstLength, const char16_t* second,
                    int32_t secondLength) const override;

    // The code page the comparison converts to for a locale.
    static uint32_t CodePageFor(uint32_t lcid);

private:
    uint32_t m_lcid;
    uint32_t m_flags;
    CStringCompareCRT m_fallback;
};

}  // namespace lexstore
