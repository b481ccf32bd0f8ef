#include "platform/platform.h"

#include <windows.h>

namespace lexstore::platform {

int CompareUtf16(uint32_t lcid, uint32_t flags, const char16_t* first, int32_t firstLength,
                 const char16_t* second, int32_t secondLength) {
    return CompareStringW(lcid, flags, reinterpret_cast<const wchar_t*>(first), firstLength,
                          reinterpret_cast<const wchar_t*>(second), secondLength);
}

// Windows has sort keys (LCMapStringW), but their order is not documented
// to match CompareStringW's for every flag; callers compare instead.
bool SortKeyUtf16(uint32_t, uint32_t, const char16_t*, std::string*) { return false; }

int CompareMultiByte(uint32_t lcid, uint32_t flags, const char* first, int32_t firstLength,
                     const char* second, int32_t secondLength) {
    return CompareStringA(lcid, flags, first, firstLength, second, secondLength);
}

int32_t ToMultiByte(uint32_t codePage, const char16_t* source, int32_t sourceLength, char* target,
                    int32_t capacity) {
    return WideCharToMultiByte(codePage, 0, reinterpret_cast<const wchar_t*>(source), sourceLength,
                               target, capacity, nullptr, nullptr);
}

}  // namespace lexstore::platform
