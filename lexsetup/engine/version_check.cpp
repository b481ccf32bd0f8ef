// The host side of the install engine: the installed dictionaries, and the
// decision per package entry by date.
#include "engine/file_replacement.h"
#include "engine/folder_listing.h"
#include "engine/host_installation.h"
#include "engine/install_engine.h"
#include "engine/package/entry_name.h"
#include "engine/win32_text.h"

#include <windows.h>

namespace lexsetup {
namespace {

bool IsDictionaryFile(const std::u16string& lowerName) {
    const size_t dot = lowerName.rfind(u'.');
    if (dot == std::u16string::npos) return false;
    const std::u16string extension = lowerName.substr(dot);
    return extension == u".dic" || extension == u".dip";
}

// The name under which folder lists the file that fileName names there, or
// empty when there is none. It differs from fileName when the file system
// found the file through a spelling of its own: letter case in any script,
// or the file's 8.3 short name.
std::u16string ListedName(const std::u16string& folder, const std::u16string& fileName) {
    for (const FolderEntry& found : ListFolder(folder + u"\\" + fileName)) {
        if (!found.isDirectory) return found.name;
    }
    return {};
}

// Letter case folded as the file system folds names, in every script.
std::u16string FoldedCase(const std::u16string& text) {
    std::u16string folded = text;
    if (!folded.empty()) {
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, Wide(text), static_cast<int>(text.size()),
                     reinterpret_cast<wchar_t*>(folded.data()), static_cast<int>(folded.size()));
    }
    return folded;
}

// What a target holds when its entry's turn comes.
struct TargetState {
    std::u16string path;
    bool exists = false;
    bool dictionary = false;  // compared by date
    bool dated = false;       // date is known
    DictDate date;
};

// What the file that fileName names in folder holds now: its path under the
// name the folder lists, and the date the scan found for it.
TargetState CurrentState(const std::u16string& folder, const std::u16string& fileName,
                         const std::vector<InstalledDictionary>& installed) {
    const std::u16string listed = ListedName(folder, fileName);
    const std::u16string lowerName = LowerAsciiLetters(listed.empty() ? fileName : listed);
    TargetState state;
    state.path = folder + u"\\" + (listed.empty() ? fileName : listed);
    state.exists = !listed.empty();
    state.dictionary = IsDictionaryFile(lowerName);
    // A backup that could not be put back leaves the file under the name in
    // doubt: it gets no date.
    if (!state.exists || GetFileAttributesW(Wide(BackupPathOf(state.path))) != INVALID_FILE_ATTRIBUTES) return state;
    for (const InstalledDictionary& dictionary : installed) {
        if (dictionary.fileName == lowerName) {
            state.dated = true;
            state.date = dictionary.date;
            break;
        }
    }
    return state;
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
    // The targets of earlier entries of this run as those entries leave
    // them: a later entry for the same file is decided on that.
    std::vector<TargetState> written;
    for (PackageFile& package : packages) {
        for (PackageEntry& entry : package.entries) {
            if (!haveFolder) {
                entry.action = ActionInstall;
                entry.targetPath.clear();
                continue;
            }
            TargetState state = CurrentState(folder, entry.name + entry.extension, installed);
            auto earlier = written.begin();
            while (earlier != written.end() && FoldedCase(earlier->path) != FoldedCase(state.path)) ++earlier;
            if (earlier != written.end()) state = *earlier;
            // An upgrade writes over the file that the target path names,
            // under its own name.
            entry.targetPath = state.path;
            if (!state.exists || !state.dictionary) {
                entry.action = ActionInstall;
            } else {
                DictDate packageDate;
                const bool newer = !Dates().Load() || !Dates().TextToDate(entry.dateText, &packageDate) ||
                                   !state.dated || Dates().Compare(packageDate, state.date) > 0;
                entry.action = newer ? ActionUpgrade : ActionNone;
            }
            if (entry.action == ActionNone) continue;
            TargetState after = state;
            after.exists = true;
            after.dated = Dates().Load() && Dates().TextToDate(entry.dateText, &after.date);
            if (earlier != written.end()) {
                *earlier = after;
            } else {
                written.push_back(after);
            }
        }
    }
    return true;
}

}  // namespace lexsetup
