// Changes to one of the host's initialisation files, made on a copy beside
// it that replaces the file in one step once it is complete and on the disk:
// the host, or the next run after a crash, finds the old file or the changed
// one, never a part of either.
#pragma once

#include "engine/entry_files.h"

#include <string>

namespace lexsetup {

class ConfigCopy {
public:
    ConfigCopy(EntryFiles& files, std::u16string path);
    ~ConfigCopy();  // a copy that was not committed is removed
    ConfigCopy(const ConfigCopy&) = delete;
    ConfigCopy& operator=(const ConfigCopy&) = delete;

    // Starts the copy from the file's content, or empty when the file is missing.
    bool Begin();
    // Writes one key into the copy through the system's profile functions.
    bool Write(const std::u16string& section, const wchar_t* key, const wchar_t* value);
    // Puts the copy in the file's place; false leaves the file as it was.
    bool Commit();

private:
    EntryFiles& m_files;
    std::u16string m_path;
    std::u16string m_copy;
    bool m_begun = false;
};

}  // namespace lexsetup
