// How the installer changes a file in the host's folders: the new content
// is written whole under a temporary name beside it, flushed to the disk,
// and only then takes the file's name in one step. The name holds the old
// file or the new one at every moment, also when the process is killed or
// the machine loses power.
#pragma once

#include "engine/entry_files.h"

#include <string>

namespace lexsetup {

// The name a file's new content is written under: path + "._gin_new_", in
// the same folder (a rename within a folder is one step).
std::u16string TemporaryPathOf(const std::u16string& path);
// The name under which an installed file was kept while its upgrade was
// written in place, as earlier installers did: path + "._gin_hh_". Such a
// file is always a whole one.
std::u16string BackupPathOf(const std::u16string& path);

// True when another program has the file at path open without letting it be
// replaced, as the host's service holds the dictionaries it serves.
bool IsHeldOpen(const std::u16string& path);
// True when the file at path is not held open, stopping the host's service
// first if it is.
bool FreeFromHostService(const std::u16string& path);

// Gives the flushed file at temporary the name target, replacing the file
// there. A read-only target loses that attribute first and gets it back
// when the replacement fails. A target held open is freed by stopping the
// host's service, and the replacement is tried once more.
bool ReplaceWith(EntryFiles& files, const std::u16string& temporary, const std::u16string& target);

// Makes bytes the content of path through its temporary; false leaves path
// as it was, with no temporary beside it.
bool ReplaceContent(EntryFiles& files, const std::u16string& path, const std::string& bytes);

// The whole content of the file at path; false when it cannot be read.
bool ReadWholeFile(const std::u16string& path, std::string& bytes);

}  // namespace lexsetup
