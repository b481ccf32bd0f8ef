// File names of package entries. An entry's name and extension come from an
// archive, which is outside input, and become a file name in the host's
// dictionary folder, an image name and a section of the host's configuration.
#pragma once

#include <string>

namespace lexsetup {

// True when name + extension can only name a file inside the folder it is
// joined to, and only the file it spells: no path separator, no drive or
// stream colon, none of the characters Windows refuses in file names, no
// control character, not a name made only of dots and spaces (Windows
// strips trailing dots and spaces, so such a name would mean the folder
// itself or its parent), no dot or space at the end of the name or of the
// extension (Windows would open "keep.dic" for "keep.dic.", and the profile
// functions take section "keep " for "keep"), and not a device name such as
// "con" or "lpt1" (with any extension, those open the device, not a file).
bool IsSafeEntryFileName(const std::u16string& name, const std::u16string& extension);

// The installer's case folding: A to Z become a to z, every other unit stays.
std::u16string LowerAsciiLetters(std::u16string text);

}  // namespace lexsetup
