// The host's date library, lexver.dll: the installer compares dictionary
// dates only through it and never looks inside a date.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

namespace lexsetup {

// A date as the library fills it: 16 bytes, zero until it is filled.
struct DictDate {
    uint8_t bytes[16] = {};
};

// The library in one folder, bound on first use and kept loaded: a missing
// library or function is looked for again at the next Load.
class DateLibrary {
public:
    // folder ends in a path separator; the library is folder + "lexver.dll".
    explicit DateLibrary(std::u16string folder);
    ~DateLibrary();
    DateLibrary(const DateLibrary&) = delete;
    DateLibrary& operator=(const DateLibrary&) = delete;

    // True when the library and all three of its functions are bound.
    bool Load();
    bool IsBound() const { return m_bound; }

    // These need a bound library. FileDate fills date (zeroed first) with the
    // date of an installed dictionary file; TextToDate with the date a package
    // entry's date text gives, false when the library cannot read the text;
    // Compare is above 0 when first is the later date.
    void FileDate(const std::u16string& path, DictDate* date) const;
    bool TextToDate(const std::u16string& text, DictDate* date) const;
    int32_t Compare(const DictDate& first, const DictDate& second) const;

private:
    // The library's functions use the C calling convention: the caller
    // removes the arguments.
    using GetDictDatetime = int(__cdecl*)(const wchar_t* path, DictDate* out);
    using StringToDate = uint32_t(__cdecl*)(const wchar_t* text, DictDate* out);
    using CompareDate = int32_t(__cdecl*)(const DictDate* first, const DictDate* second);

    void Unbind();

    std::u16string m_folder;
    HMODULE m_module = nullptr;
    GetDictDatetime m_getDictDatetime = nullptr;
    CompareDate m_compareDate = nullptr;
    StringToDate m_stringToDate = nullptr;
    bool m_bound = false;
};

// The library beside the installer, shared by the whole process.
DateLibrary& InstallerDateLibrary();
// Binds the library beside the installer if it is not yet bound.
bool LoadDateLibrary();

}  // namespace lexsetup
