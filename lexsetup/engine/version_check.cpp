// The host side of the install engine: the installed dictionaries, and the
// decision per package entry by date.
#include "entry_name.h"
#include "folder_listing.h"
#include "host_installation.h"
#include "install_engine.h"

namespace lexsetup {
namespace {

bool IsDictionaryFile(const std::u16string& lowerName) {
    const size_t dot = lowerName.rfind(u'.');
    if (dot == std::u16string::npos) return false;
    const std::u16string extension = lowerName.substr(dot);
    return extension == u".dic" || extension == u".dip";
}

}  // namespace

bool InstallEngine::ScanInstalled(std::vector<InstalledDictionary>& list) {
    std::u16string folder;
    if (!GetDictDataDir(folder)) return false;
    list.clear();
    for (const FolderEntry& found : ListFolder(folder + u"\\*.*")) {
        if (found.isDirectory) continue;
        InstalledDictionary dictionary;
        dictionary.fileName = LowerAsciiLetters(found.name);
        if (!IsDictionaryFile(dictionary.fileName)) continue;
        dictionary.fullPath = folder + u"\\" + found.name;
        if (Dates().Load()) Dates().FileDate(dictionary.fullPath, &dictionary.date);
        list.push_back(std::move(dictionary));
    }
    return true;
}

bool InstallEngine::DecideActions(std::vector<PackageFile>& packages,
                                  const std::vector<InstalledDictionary>& installed) {
    std::u16string folder;
    const bool haveFolder = GetDictDataDir(folder);
    for (PackageFile& package : packages) {
        for (PackageEntry& entry : package.entries) {
            const std::u16string key = entry.name + entry.extension;
            const InstalledDictionary* match = nullptr;
            for (const InstalledDictionary& dictionary : installed) {
                if (dictionary.fileName == key) {
                    match = &dictionary;
                    break;
                }
            }
            if (match == nullptr) {
                entry.action = ActionInstall;
                entry.targetPath = haveFolder ? folder + u"\\" + key : std::u16string();
                continue;
            }
            // An upgrade writes over the installed file under its own name.
            entry.targetPath = match->fullPath;
            DictDate packageDate;
            const bool newer = !Dates().Load() || !Dates().TextToDate(entry.dateText, &packageDate) ||
                               Dates().Compare(packageDate, match->date) > 0;
            entry.action = newer ? ActionUpgrade : ActionNone;
        }
    }
    return true;
}

}  // namespace lexsetup
