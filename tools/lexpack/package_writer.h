// Writes package archives: the dictionary files an installer places into the
// host, each with its installed name, date text and display name.
#pragma once

#include "platform/file_system.h"

#include <string>
#include <vector>

namespace lexpack {

struct PackageSource {
    std::string path;            // the dictionary file to store (UTF-8)
    std::u16string name;         // installed file's base name
    std::u16string extension;    // installed file's extension, with its dot
    std::u16string dateText;     // read by the host's date library
    std::u16string displayName;  // shown to the user
};

// The name and extension a file is installed under by default: its own.
void NameAfterFile(PackageSource* source);

// Checks every source (texts that fit their fields, names the installer
// accepts, no two entries installed as the same file, sizes the format can
// address), then writes the archive into a temporary of its own beside
// output, flushes it to the disk and renames it into place, so a failed run,
// a crash or a power loss leaves no archive behind and an existing one
// unchanged. The archive is written through files.
bool WritePackage(const std::vector<PackageSource>& sources, const std::string& output, std::string* error,
                  lexstore::platform::FileSystem& files = lexstore::platform::SystemFiles());

}  // namespace lexpack
