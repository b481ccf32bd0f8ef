// The installed file an upgrade keeps under its backup name until the new
// one is complete, and the undoing of a failed entry.
#pragma once

#include "install_model.h"

#include <string>

namespace lexsetup {

// The backup of an installed file while its upgrade is written: path +
// "._gin_hh_", in the same folder.
std::u16string BackupPathOf(const std::u16string& path);

// Moves the installed file at target to its backup name, its read-only
// attribute cleared, and records that in attempt. A backup left over from
// an earlier run gives way to it. True also when there is no file at target
// (nothing to keep); false when the file stays where it is.
bool MoveAside(const std::u16string& target, EntryAttempt& attempt);

enum RevertMode {
    RevertDelete = 1,         // delete the file at path
    RevertRestoreBackup = 2,  // delete the file at path, then rename its backup to path
};
// True when the file was deleted (mode 1) or its backup is back under path
// (mode 2); a file at path that cannot be deleted leaves the backup where it is.
bool RevertFile(const std::u16string& path, RevertMode mode);

}  // namespace lexsetup
