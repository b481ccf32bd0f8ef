/*
 * Implements the three comparers: the NT one hands UTF-16 text to the platform's collation, the 9x
 * one converts both strings to a locale's code page and compares the bytes there, and both drop to
 * an embedded CRT comparer when the platform call fails. SetLocale and SetFlags on NT and 9x also
 * pass the value to that fallback, so a fallback comparison always uses the current flags. The CRT
 * comparer walks both strings unit by unit.
 */
#include "collation/string_compare.h"

#include "collation/unicode_string.h"
#include "platform/platform.h"

#include <cstddef>

namespace lexstore {
namespace {

// Maps a platform comparison result to -1/0/+1; false when the call failed.
bool MapPlatformResult(int result, int32_t* sign) {
    // Any other value, such as a failure code, returns false and leaves *sign as it was.
    switch (result) {
    case platform::kCompareLess: *sign = -1; return true;
    case platform::kCompareEqual: *sign = 0; return true;
    case platform::kCompareGreater: *sign = 1; return true;
    default: return false;
    }
}

// The unit at position i of a string that ends at its NUL or, when counted,
// after length units, whichever comes first.
char16_t UnitAt(const char16_t* text, int32_t length, size_t i) {
    // A counted string reads as NUL past its count, so it needs no terminator there: "abcdef"
    // counted 3 against "abc" meets NUL on both sides at i = 3 and compares equal.
    return length < 0 || i < static_cast<size_t>(length) ? text[i] : u'\0';
}

}  // namespace

int32_t CStringCompare::Compare(const char16_t* first, const char16_t* second) const {
    return Compare(first, -1, second, -1);
}

bool CStringCompare::SortKey(const char16_t*, std::string*) const { return false; }

// --- CRT ---------------------------------------------------------------------

CStringCompareCRT::CStringCompareCRT()
    : m_lcid(platform::SystemDefaultLocale()), m_flags(kFlagsStringSortIgnoreCase) {}

void CStringCompareCRT::SetLocale(uint32_t lcid) { m_lcid = lcid; }

void CStringCompareCRT::SetFlags(uint32_t flags) { m_flags = flags; }

int32_t CStringCompareCRT::Compare(const char16_t* first, int32_t firstLength,
                                   const char16_t* second, int32_t secondLength) const {
    // Only this bit is tested, so other bits set in the flags change nothing.
    const bool ignoreCase = (m_flags & platform::kIgnoreCase) != 0;
    for (size_t i = 0;; ++i) {
        char16_t a = UnitAt(first, firstLength, i);
        char16_t b = UnitAt(second, secondLength, i);
        if (ignoreCase) {
            // As _wcsicmp: the difference of the first differing folded units.
            a = CrtFoldCase(a);
            b = CrtFoldCase(b);
            // The raw difference, not a sign: "a" against "c" gives -2, and "Z" against "_" folds
            // to 0x7A and gives 0x7A - 0x5F.
            if (a != b) return static_cast<int32_t>(a) - static_cast<int32_t>(b);
        } else if (a != b) {
            // char16_t is unsigned, so 0xFFFF sorts after "a".
            return a < b ? -1 : 1;
        }
        // Reached only while the units match, so a NUL here means both strings ended together;
        // "ab" against "abc" has already returned -1 at i = 2.
        if (a == u'\0') return 0;
    }
}

// --- NT ----------------------------------------------------------------------

CStringCompareNT::CStringCompareNT()
    : m_lcid(platform::SystemDefaultLocale()), m_flags(kFlagsStringSortIgnoreCase) {}

void CStringCompareNT::SetLocale(uint32_t lcid) {
    m_lcid = lcid;
    // Keeps the fallback on the same settings, so a refused locale still compares with the current
    // flags.
    m_fallback.SetLocale(lcid);
}

void CStringCompareNT::SetFlags(uint32_t flags) {
    m_flags = flags;
    m_fallback.SetFlags(flags);
}

int32_t CStringCompareNT::Compare(const char16_t* first, int32_t firstLength,
                                  const char16_t* second, int32_t secondLength) const {
    int32_t sign = 0;
    if (MapPlatformResult(
            platform::CompareUtf16(m_lcid, m_flags, first, firstLength, second, secondLength),
            &sign)) {
        return sign;
    }
    // This fallback ignores the locale: for ignore-case it compares code units with only A to Z
    // folded.
    return m_fallback.Compare(first, firstLength, second, secondLength);
}

// Where the platform compares, its sort keys follow the same order; where
// it refuses the locale, Compare falls back and so do the callers.
bool CStringCompareNT::SortKey(const char16_t* text, std::string* key) const {
    // There is no fallback here: a locale the platform refuses yields false.
    return platform::SortKeyUtf16(m_lcid, m_flags, text, key);
}

// --- 9x ----------------------------------------------------------------------

CStringCompare9x::CStringCompare9x()
    : m_lcid(platform::SystemDefaultLocale()), m_flags(kFlagsStringSortIgnoreCase) {}

void CStringCompare9x::SetLocale(uint32_t lcid) {
    m_lcid = lcid;
    m_fallback.SetLocale(lcid);
}

void CStringCompare9x::SetFlags(uint32_t flags) {
    m_flags = flags;
    m_fallback.SetFlags(flags);
}

// Any locale not listed gets the system's ANSI code page.
uint32_t CStringCompare9x::CodePageFor(uint32_t lcid) {
    switch (lcid) {
    case 0x0404: return 950;   // Chinese (Taiwan)
    case 0x0409: return 1252;  // English (United States)
    case 0x0804: return 936;   // Chinese (PRC)
    default: return platform::kCodePageAnsi;
    }
}

int32_t CStringCompare9x::Compare(const char16_t* first, int32_t firstLength,
                                  const char16_t* second, int32_t secondLength) const {
    CUnicodeString wideFirst, wideSecond;
    // The copies give counted text a terminator, since the multibyte comparison below passes -1 as
    // both lengths.
    if (firstLength < 0) {
        wideFirst.Assign(first);
    } else {
        wideFirst.Assign(first, static_cast<uint32_t>(firstLength));
    }
    if (secondLength < 0) {
        wideSecond.Assign(second);
    } else {
        wideSecond.Assign(second, static_cast<uint32_t>(secondLength));
    }
    const uint32_t codePage = CodePageFor(m_lcid);
    const char* narrowFirst = wideFirst.ToMultiByte(codePage);
    const char* narrowSecond = wideSecond.ToMultiByte(codePage);

    int32_t sign = 0;
    if (narrowFirst != nullptr && narrowSecond != nullptr &&
        MapPlatformResult(
            platform::CompareMultiByte(m_lcid, m_flags, narrowFirst, -1, narrowSecond, -1), &sign)) {
        return sign;
    }
    return m_fallback.Compare(first, firstLength, second, secondLength);
}

}  // namespace lexstore
