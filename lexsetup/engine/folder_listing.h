// The entries of a folder that match a pattern, as the directory search
// returns them.
#pragma once

#include <string>
#include <vector>

namespace lexsetup {

struct FolderEntry {
    std::u16string name;
    bool isDirectory = false;
};

// The matches of pattern (a folder and a file pattern such as "*.dir"), in
// the order the system returns them, without "." and "..". A pattern of 260
// units or more, a missing folder or no match gives an empty list.
std::vector<FolderEntry> ListFolder(const std::u16string& pattern);

}  // namespace lexsetup
