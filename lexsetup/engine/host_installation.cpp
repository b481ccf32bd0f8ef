/*
 * Reads the host's record under HKEY_LOCAL_MACHINE and keeps its two values in process-wide
 * strings, so later getters return the cached text while IsHostInstalled reads both afresh. Each
 * path getter appends a fixed relative part to the cached location through UnderLocation, so all
 * of them fail together when "Location" cannot be read. GetProgramDir stands apart: it takes the
 * folder from the installer's own module path.
 */
#include "engine/host_installation.h"

#include "engine/win32_text.h"

#include <windows.h>

namespace lexsetup {

const wchar_t kHostRecordKey[] = L"SOFTWARE\\Lexora\\Dictionary 2.0";
const wchar_t kHostLocationValue[] = L"Location";
const wchar_t kHostExecutableNameValue[] = L"ExcutableName";

namespace {

// Empty until read. Both live for the process: the host does not move while
// the installer runs.
std::u16string g_location;
std::u16string g_executableName;

// A fresh read replaces the cache; a failed one empties it, so nothing goes
// on from a value the record no longer holds.
bool Refresh(const wchar_t* valueName, std::u16string& cache) {
    if (ReadRegistryString(valueName, cache)) return true;
    cache.clear();
    return false;
}

bool Cached(const wchar_t* valueName, std::u16string& cache, std::u16string& text) {
    // Only an empty cache leads to a read, so a value stored empty in the registry is read again
    // on every call.
    if (cache.empty() && !Refresh(valueName, cache)) return false;
    text = cache;
    return true;
}

bool UnderLocation(const char16_t* relative, std::u16string& path) {
    std::u16string location;
    if (!GetHostLocation(location)) return false;
    path = location + relative;
    return true;
}

}  // namespace

bool ReadRegistryString(const wchar_t* valueName, std::u16string& text) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kHostRecordKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    wchar_t buffer[kPathUnits] = {};
    DWORD bytes = sizeof buffer;
    const LONG status = RegQueryValueExW(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return false;
    // bytes now holds the stored size: "C:\Lex" with its NUL is 14 bytes, so 7 units, the last
    // being the NUL that ends the text.
    const size_t units = bytes / sizeof(wchar_t);
    text = FromWide(std::wstring(buffer, units).c_str());  // ends at the first NUL
    return true;
}

bool GetHostLocation(std::u16string& location) { return Cached(kHostLocationValue, g_location, location); }

bool GetHostExecutableName(std::u16string& name) {
    return Cached(kHostExecutableNameValue, g_executableName, name);
}

bool IsHostInstalled() {
    // The second value is read only when the first succeeds; when "Location" fails, the cached
    // executable name is left as it was.
    if (!Refresh(kHostLocationValue, g_location) || !Refresh(kHostExecutableNameValue, g_executableName)) {
        return false;
    }
    // For "C:\Lex" and "dict.exe" this checks "C:\Lex\dict.exe"; a directory by that name also
    // counts.
    const std::u16string program = g_location + u"\\" + g_executableName;
    return GetFileAttributesW(Wide(program)) != INVALID_FILE_ATTRIBUTES;
}

bool GetDictDataDir(std::u16string& path) { return UnderLocation(u"\\plugin\\localquery\\dictdata", path); }

bool GetLocalQueryConfigPath(std::u16string& path) {
    return UnderLocation(u"\\plugin\\localquery\\localquerydictcfg.ini", path);
}

bool GetHostImagePath(const std::u16string& fileName, std::u16string& path) {
    return UnderLocation((u"\\plugin\\image\\" + fileName).c_str(), path);
}

bool GetRepairToolPath(std::u16string& path) { return UnderLocation(u"\\WHXRepair.exe", path); }

bool GetHostProgramPath(std::u16string& path) {
    std::u16string location, name;
    if (!GetHostLocation(location) || !GetHostExecutableName(name)) return false;
    path = location + u"\\" + name;
    return true;
}

bool GetProgramDir(std::u16string& dir) {
    wchar_t path[kPathUnits];
    const DWORD length = GetModuleFileNameW(nullptr, path, kPathUnits);
    if (length == 0 || length >= kPathUnits) return false;  // none, or cut short
    std::u16string full = FromWide(path);
    const size_t separator = full.find_last_of(u"\\/");
    if (separator == std::u16string::npos) return false;
    // The separator stays: "C:\Setup\lex.exe" gives "C:\Setup\".
    dir = full.substr(0, separator + 1);
    return true;
}

}  // namespace lexsetup
