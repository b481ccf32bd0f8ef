// A dictionary's description and picture, carried beside the package
// archives, merged into the host's configuration once the dictionary is
// installed.
#include "engine/config_copy.h"
#include "engine/file_replacement.h"
#include "engine/host_installation.h"
#include "engine/install_engine.h"
#include "engine/win32_text.h"

#include <windows.h>

namespace lexsetup {
namespace {

// The description keys copied from dictconfig.ini, in the order written.
const wchar_t* const kCopiedKeys[] = {L"id_net",   L"desc_name",  L"catalog",        L"from",
                                      L"to",       L"desc_intro", L"desc_copyright", L"func_all"};

bool FileExists(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

bool InstallEngine::MergeDictConfig(const PackageEntry& entry) {
    if (entry.name.empty()) return false;
    std::u16string hostConfig;
    // The host's configuration is the host's to create: without it, nothing
    // is written. Nor is anything written into a read-only one.
    if (!GetLocalQueryConfigPath(hostConfig) || !FileExists(hostConfig)) return false;
    if ((GetFileAttributesW(Wide(hostConfig)) & FILE_ATTRIBUTE_READONLY) != 0) return false;
    ConfigCopy config(Files(), hostConfig);
    if (!config.Begin()) return false;
    config.Write(entry.name, L"id", Wide(entry.name));

    std::u16string dir;
    const bool described = ProgramDir(dir) && FileExists(dir + u"dictconfig.ini");
    if (described) {
        const std::u16string description = dir + u"dictconfig.ini";
        for (const wchar_t* key : kCopiedKeys) {
            // Longer values arrive cut to the buffer, as the host expects them.
            wchar_t value[kPathUnits] = {};
            GetPrivateProfileStringW(Wide(entry.name), key, L"", value, kPathUnits, Wide(description));
            // An empty value leaves the host's own as it is.
            if (value[0] != L'\0') config.Write(entry.name, key, value);
        }
    }
    return config.Commit() && described;
}

bool InstallEngine::CopyDictImage(const std::u16string& name) {
    std::u16string dir, destination;
    const std::u16string fileName = name + u".bmp";
    if (!ProgramDir(dir) || !GetHostImagePath(fileName, destination)) return false;
    std::string picture;
    return ReadWholeFile(dir + u"dict_image\\" + fileName, picture) && ReplaceContent(Files(), destination, picture);
}

}  // namespace lexsetup
