#include "engine/leftovers.h"

#include "engine/file_replacement.h"
#include "engine/folder_listing.h"

namespace lexsetup {
namespace {

// The names in folder that end in the suffix that path gets from nameOf,
// cut back to path.
template <class NameOf>
std::vector<std::u16string> PathsWithSuffix(const std::u16string& folder, NameOf nameOf) {
    const std::u16string suffix = nameOf(u"");
    std::vector<std::u16string> paths;
    for (const FolderEntry& found : ListFolder(folder + u"\\*" + suffix)) {
        // The pattern also matches by short names; only the long name counts.
        if (found.isDirectory || found.name.size() <= suffix.size()) continue;
        const size_t base = found.name.size() - suffix.size();
        if (found.name.compare(base, suffix.size(), suffix) == 0) paths.push_back(folder + u"\\" + found.name.substr(0, base));
    }
    return paths;
}

}  // namespace

bool SettleLeftovers(EntryFiles& files, const std::u16string& folder) {
    bool settled = true;
    for (const std::u16string& path : PathsWithSuffix(folder, TemporaryPathOf)) {
        settled = files.Remove(TemporaryPathOf(path)) && settled;
    }
    // The backup is a whole file, while the file under its name may be cut
    // short: the backup wins, and the entry is decided again on it.
    for (const std::u16string& path : PathsWithSuffix(folder, BackupPathOf)) {
        settled = ReplaceWith(files, BackupPathOf(path), path) && settled;
    }
    return settled;
}

}  // namespace lexsetup
