#include "entry_backup.h"

#include "win32_text.h"

#include <windows.h>

namespace lexsetup {

std::u16string BackupPathOf(const std::u16string& path) { return path + u"._gin_hh_"; }

bool MoveAside(const std::u16string& target, EntryAttempt& attempt) {
    const DWORD attributes = GetFileAttributesW(Wide(target));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Gone since the scan: there is nothing to lose, so nothing to keep.
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if (!SetFileAttributesW(Wide(target), attributes & ~DWORD {FILE_ATTRIBUTE_READONLY})) return false;
    // A backup left over from an earlier run that did not finish gives way
    // to the file installed now, which is the one to keep. The replacing
    // rename either moves the installed file or leaves both as they were.
    const std::u16string backup = BackupPathOf(target);
    const DWORD leftOver = GetFileAttributesW(Wide(backup));
    if (leftOver != INVALID_FILE_ATTRIBUTES && (leftOver & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesW(Wide(backup), leftOver & ~DWORD {FILE_ATTRIBUTE_READONLY});
    }
    if (!MoveFileExW(Wide(target), Wide(backup), MOVEFILE_REPLACE_EXISTING)) {
        SetFileAttributesW(Wide(target), attributes);
        return false;
    }
    attempt.movedAside = true;
    attempt.installedAttributes = attributes;
    return true;
}

bool RevertFile(const std::u16string& path, RevertMode mode) {
    if (mode == RevertDelete) return DeleteFileW(Wide(path)) != FALSE;
    // A plain rename: it fails while anything is left under path.
    DeleteFileW(Wide(path));
    return MoveFileW(Wide(BackupPathOf(path)), Wide(path)) != FALSE;
}

}  // namespace lexsetup
