// Stand-in for the host's date library lexver.dll, for the installer's
// tests. See README.md beside it for the date forms.
#include <cstdint>
#include <cstring>
#include <cwchar>

#include <windows.h>

namespace {

// A date is a SYSTEMTIME in UTC: exactly the 16 bytes the installer reserves.
static_assert(sizeof(SYSTEMTIME) == 16);

bool ReadDigits(const wchar_t* text, int count, WORD* value) {
    *value = 0;
    for (int i = 0; i < count; ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        *value = static_cast<WORD>(*value * 10 + (text[i] - L'0'));
    }
    return true;
}

}  // namespace

extern "C" {

// The installed dictionary's date: its file's last-write time. A file that
// cannot be read leaves the date as it was given (zero).
__declspec(dllexport) int __cdecl get_dict_datetime(const wchar_t* path, void* out) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    SYSTEMTIME time;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data) ||
        !FileTimeToSystemTime(&data.ftLastWriteTime, &time)) {
        return 0;
    }
    std::memcpy(out, &time, sizeof time);
    return 1;
}

// A package's date text, "YYYY-MM-DD": the start of that day, UTC. Failure
// sets only high bits, so a caller that tests more than the low byte of the
// result takes it for success and is caught.
__declspec(dllexport) uint32_t __cdecl string_to_date(const wchar_t* text, void* out) {
    constexpr uint32_t kFailure = 0xABCD0000u;
    SYSTEMTIME time {};
    FILETIME check;
    if (text == nullptr || wcslen(text) != 10 || text[4] != L'-' || text[7] != L'-' ||
        !ReadDigits(text, 4, &time.wYear) || !ReadDigits(text + 5, 2, &time.wMonth) ||
        !ReadDigits(text + 8, 2, &time.wDay) || !SystemTimeToFileTime(&time, &check)) {
        return kFailure;
    }
    std::memcpy(out, &time, sizeof time);
    return 1;
}

#ifndef LEXVER_WITHOUT_COMPARE
// Above 0 when first is later, 0 when equal, below 0 when earlier; every
// field but the day of the week counts, most significant first.
__declspec(dllexport) int32_t __cdecl compare_date(const void* first, const void* second) {
    SYSTEMTIME a, b;
    std::memcpy(&a, first, sizeof a);
    std::memcpy(&b, second, sizeof b);
    const WORD SYSTEMTIME::*fields[] = {&SYSTEMTIME::wYear,   &SYSTEMTIME::wMonth,  &SYSTEMTIME::wDay,
                                        &SYSTEMTIME::wHour,   &SYSTEMTIME::wMinute, &SYSTEMTIME::wSecond,
                                        &SYSTEMTIME::wMilliseconds};
    for (const auto field : fields) {
        if (a.*field != b.*field) return a.*field > b.*field ? 1 : -1;
    }
    return 0;
}
#endif

}  // extern "C"
