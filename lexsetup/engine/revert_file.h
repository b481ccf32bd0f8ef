// Files of the installation pass that an entry's failure undoes: the target
// written and the backup an upgrade keeps of the installed file.
#pragma once

#include <string>

namespace lexsetup {

// The backup of an installed file while its upgrade is written: path +
// "._gin_hh_", in the same folder.
std::u16string BackupPathOf(const std::u16string& path);

enum RevertMode {
    RevertDelete = 1,         // delete the file at path
    RevertRestoreBackup = 2,  // delete the file at path, then rename its backup to path
};
// True when the file was deleted (mode 1) or its backup is back under path
// (mode 2); a file at path that cannot be deleted leaves the backup where it is.
bool RevertFile(const std::u16string& path, RevertMode mode);

}  // namespace lexsetup
