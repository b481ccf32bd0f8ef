// The install engine's picture of the packages beside the installer and of
// the dictionaries the host has installed.
#pragma once

#include "engine/date_library.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lexsetup {

enum EntryAction : uint32_t {
    ActionNone = 0,
    ActionInstall = 1,
    ActionUpgrade = 2,
};

// One record of a package archive as the engine sees it.
struct PackageEntry {
    int32_t index = 0;  // the record's position in its archive's table
    uint32_t dataSize = 0;
    std::u16string name;       // lower-cased (A to Z only)
    std::u16string extension;  // lower-cased (A to Z only), with its dot
    std::u16string displayName;
    std::u16string dateText;
    std::u16string targetPath;  // where the entry is written; set by the version check
    uint32_t action = ActionNone;
};

// One archive found beside the installer. An archive with an empty table
// contributes no entries.
struct PackageFile {
    std::u16string fileName;  // as the directory search returned it
    std::u16string fullPath;
    std::vector<PackageEntry> entries;
};

// One dictionary file in the host's dictionary data folder.
struct InstalledDictionary {
    std::u16string fileName;  // lower-cased (A to Z only)
    std::u16string fullPath;  // the name as listed, case kept
    DictDate date;            // as the date library reports it, or all zero
};

// What one entry's attempt left on disk besides its target, so that a
// failure removes exactly that. The target itself is only ever replaced
// whole, as the attempt's last step.
struct EntryAttempt {
    bool temporaryCreated = false;  // the new content's temporary file beside the target
};

}  // namespace lexsetup
