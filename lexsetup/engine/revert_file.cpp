#include "revert_file.h"

#include "win32_text.h"

#include <windows.h>

namespace lexsetup {

std::u16string BackupPathOf(const std::u16string& path) { return path + u"._gin_hh_"; }

bool RevertFile(const std::u16string& path, RevertMode mode) {
    if (mode == RevertDelete) return DeleteFileW(Wide(path)) != FALSE;
    // A plain rename: it fails while anything is left under path.
    DeleteFileW(Wide(path));
    return MoveFileW(Wide(BackupPathOf(path)), Wide(path)) != FALSE;
}

}  // namespace lexsetup
