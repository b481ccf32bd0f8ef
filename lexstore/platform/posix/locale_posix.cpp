// Collation and code-page conversion for Linux, on ICU, with the contracts of
// CompareString and WideCharToMultiByte.
#include "platform/platform.h"

#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

namespace lexstore::platform {
namespace {

constexpr uint32_t kLocaleNeutral = 0x0000;
constexpr uint32_t kLocaleUserDefault = 0x0400;
constexpr uint32_t kLocaleSystemDefault = 0x0800;

struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

uint32_t ResolveLocale(uint32_t lcid) {
    if (lcid == kLocaleNeutral || lcid == kLocaleUserDefault || lcid == kLocaleSystemDefault) {
        return SystemDefaultLocale();
    }
    return lcid;
}

// ICU's locale name for a Windows locale identifier, or empty when there is
// none. Its POSIX variant sorts capitals apart from small letters at the
// primary level, which would break case-insensitive comparison.
std::string IcuLocaleName(uint32_t lcid) {
    char name[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getLocaleForLCID(lcid, name, sizeof name, &status);
    if (U_FAILURE(status) || length <= 0) return {};
    std::string result(name, static_cast<size_t>(length));
    if (result.find("POSIX") != std::string::npos) return "en_US";
    return result;
}

// Collators are costly to open, so each thread keeps the ones it has used.
// A search compares with one collator many times over, so the last one
// used is at hand without the lookup.
UCollator* CollatorFor(uint32_t lcid, uint32_t flags) {
    thread_local std::unordered_map<uint64_t, CollatorPtr> cache;
    thread_local uint64_t lastKey = 0;
    thread_local UCollator* last = nullptr;
    const uint64_t key = (static_cast<uint64_t>(lcid) << 32) | flags;
    if (last != nullptr && key == lastKey) return last;
    if (auto found = cache.find(key); found != cache.end()) {
        lastKey = key;
        return last = found->second.get();
    }

    const std::string name = IcuLocaleName(lcid);
    if (name.empty()) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    CollatorPtr collator(ucol_open(name.c_str(), &status));
    if (U_FAILURE(status) || !collator) return nullptr;
    ucol_setAttribute(collator.get(), UCOL_STRENGTH,
                      (flags & kIgnoreCase) != 0 ? UCOL_SECONDARY : UCOL_TERTIARY, &status);
    // String sort: punctuation and symbols weigh like letters. Without it,
    // they are passed over as in a word sort.
    ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING,
                      (flags & kStringSort) != 0 ? UCOL_NON_IGNORABLE : UCOL_SHIFTED, &status);
    if (U_FAILURE(status)) return nullptr;
    lastKey = key;
    return last = cache.emplace(key, std::move(collator)).first->second.get();
}

// The ANSI code page Windows uses for a locale's multibyte text.
uint32_t AnsiCodePage(uint32_t lcid) {
    switch (lcid) {
    case 0x0404: case 0x0C04: case 0x1404: return 950;   // Chinese, traditional
    case 0x0804: case 0x1004: return 936;                 // Chinese, simplified
    default: break;
    }
    switch (lcid & 0x3FF) {
    case 0x11: return 932;                                 // Japanese
    case 0x12: return 949;                                 // Korean
    case 0x1E: return 874;                                 // Thai
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1A: case 0x1B: case 0x1C: case 0x24:
        return 1250;                                       // Central European
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: return 1251;  // Cyrillic
    case 0x08: return 1253;                                // Greek
    case 0x1F: case 0x2C: case 0x43: return 1254;          // Turkish, Azeri, Uzbek
    case 0x0D: return 1255;                                // Hebrew
    case 0x01: case 0x20: case 0x29: return 1256;          // Arabic, Urdu, Farsi
    case 0x25: case 0x26: case 0x27: return 1257;          // Baltic
    case 0x2A: return 1258;                                // Vietnamese
    default: return 1252;                                  // Western European
    }
}

UConverter* ConverterFor(uint32_t codePage) {
    thread_local std::unordered_map<uint32_t, ConverterPtr> cache;
    if (auto found = cache.find(codePage); found != cache.end()) return found->second.get();

    const std::string name = codePage == 65001 ? "UTF-8" : "windows-" + std::to_string(codePage);
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status) || !converter) return nullptr;
    // Windows writes '?' for what a code page cannot hold, and uses its
    // best-fit mappings before that.
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    ucnv_setFallback(converter.get(), true);
    if (U_FAILURE(status)) return nullptr;
    return cache.emplace(codePage, std::move(converter)).first->second.get();
}

bool ToUtf16(uint32_t codePage, const char* text, int32_t length, std::u16string* out) {
    UConverter* converter = ConverterFor(codePage);
    if (converter == nullptr) return false;
    const int32_t size = length < 0 ? static_cast<int32_t>(std::char_traits<char>::length(text)) : length;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    const int32_t needed = ucnv_toUChars(converter, nullptr, 0, text, size, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
    out->assign(static_cast<size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    ucnv_toUChars(converter, out->data(), needed, text, size, &status);
    return U_SUCCESS(status);
}

}  // namespace

int CompareUtf16(uint32_t lcid, uint32_t flags, const char16_t* first, int32_t firstLength,
                 const char16_t* second, int32_t secondLength) {
    if (first == nullptr || second == nullptr || firstLength < -1 || secondLength < -1) {
        return kCompareFailed;
    }
    if ((flags & ~(kIgnoreCase | kStringSort)) != 0) return kCompareFailed;
    UCollator* collator = CollatorFor(ResolveLocale(lcid), flags);
    if (collator == nullptr) return kCompareFailed;
    switch (ucol_strcoll(collator, first, firstLength, second, secondLength)) {
    case UCOL_LESS: return kCompareLess;
    case UCOL_EQUAL: return kCompareEqual;
    default: return kCompareGreater;
    }
}

// ICU's sort keys compare as its collator does; the terminating zero byte
// is left off.
bool SortKeyUtf16(uint32_t lcid, uint32_t flags, const char16_t* text, std::string* key) {
    if (text == nullptr || (flags & ~(kIgnoreCase | kStringSort)) != 0) return false;
    UCollator* collator = CollatorFor(ResolveLocale(lcid), flags);
    if (collator == nullptr) return false;
    key->resize(std::max<size_t>(key->capacity(), 64));
    for (;;) {
        const int32_t needed = ucol_getSortKey(collator, text, -1, reinterpret_cast<uint8_t*>(key->data()),
                                               static_cast<int32_t>(key->size()));
        if (needed <= 0) return false;
        if (static_cast<size_t>(needed) <= key->size()) {
            key->resize(static_cast<size_t>(needed) - 1);
            return true;
        }
        key->resize(static_cast<size_t>(needed));
    }
}

int CompareMultiByte(uint32_t lcid, uint32_t flags, const char* first, int32_t firstLength,
                     const char* second, int32_t secondLength) {
    if (first == nullptr || second == nullptr || firstLength < -1 || secondLength < -1) {
        return kCompareFailed;
    }
    const uint32_t locale = ResolveLocale(lcid);
    if (IcuLocaleName(locale).empty()) return kCompareFailed;
    const uint32_t codePage = AnsiCodePage(locale);
    std::u16string wideFirst, wideSecond;
    if (!ToUtf16(codePage, first, firstLength, &wideFirst) ||
        !ToUtf16(codePage, second, secondLength, &wideSecond)) {
        return kCompareFailed;
    }
    return CompareUtf16(locale, flags, wideFirst.data(), static_cast<int32_t>(wideFirst.size()),
                        wideSecond.data(), static_cast<int32_t>(wideSecond.size()));
}

int32_t ToMultiByte(uint32_t codePage, const char16_t* source, int32_t sourceLength, char* target,
                    int32_t capacity) {
    if (source == nullptr || sourceLength == 0 || sourceLength < -1 || capacity < 0 ||
        (capacity > 0 && target == nullptr)) {
        return 0;
    }
    if (codePage == kCodePageAnsi) codePage = AnsiCodePage(SystemDefaultLocale());
    UConverter* converter = ConverterFor(codePage);
    if (converter == nullptr) return 0;
    // With -1 the terminator is converted as well and counts in the result.
    const int32_t length = sourceLength < 0 ? u_strlen(source) + 1 : sourceLength;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter);
    const int32_t needed = ucnv_fromUChars(converter, nullptr, 0, source, length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return 0;
    if (capacity == 0) return needed;
    if (needed > capacity) return 0;
    status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter);
    ucnv_fromUChars(converter, target, capacity, source, length, &status);
    return U_SUCCESS(status) ? needed : 0;
}

}  // namespace lexstore::platform
