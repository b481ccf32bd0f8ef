// What an installer that did not finish (killed, or the machine lost power
// under it) can have left in the host's folders, settled before the next
// one decides anything.
#pragma once

#include "engine/entry_files.h"

#include <string>

namespace lexsetup {

// In folder (no trailing separator): every temporary (a name ending in
// "._gin_new_") is removed, and every backup an earlier installer left
// ("._gin_hh_") gets its file's name back, replacing what lies there, which
// may have been written only in part. Only those two kinds of name are
// touched. False when one of them could not be settled; it stays for the
// next run.
bool SettleLeftovers(EntryFiles& files, const std::u16string& folder);

}  // namespace lexsetup
