/*
 * Lists the matches of a search pattern through FindFirstFileW and FindNextFileW, skipping "." and
 * ".." and flagging directories; the search handle is closed once FindNextFileW reports no further
 * match.
 */
#include "engine/folder_listing.h"

#include "engine/win32_text.h"

#include <windows.h>

namespace lexsetup {

std::vector<FolderEntry> ListFolder(const std::u16string& pattern) {
    std::vector<FolderEntry> entries;
    // Longer patterns return empty without searching.
    if (pattern.size() >= kPathUnits) return entries;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(pattern), &found);
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::u16string name = FromWide(found.cFileName);
        if (name == u"." || name == u"..") continue;
        entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

}  // namespace lexsetup
