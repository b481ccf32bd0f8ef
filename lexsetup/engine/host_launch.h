// The wizard's last step: the host started with the package's dictionaries
// enabled, and asked to show its dictionary manager.
#pragma once

#include "engine/install_engine.h"

namespace lexsetup {

extern const wchar_t kTrayWindowTitle[];        // "WHTray"
extern const wchar_t kShowManagerMessageName[];  // "ShowDictManagerWindow_MsgName"

// engine.ApplyAndLaunch(), whatever its result; then waits about 10 seconds
// at most for the host's tray window and broadcasts the show-manager
// message once. False when the tray window did not appear.
bool LaunchHostAndShowManager(InstallEngine& engine);

}  // namespace lexsetup
