// The messages by which the installation pass reports to the wizard window.
// Each is sent synchronously: a text in wParam belongs to the pass and is
// valid only during the call.
#pragma once

namespace lexsetup {

enum InstallMessage : unsigned {
    WM_INSTALL_START = 3034,       // once, before the first package
    WM_INSTALL_FINISHED = 3035,    // once, after the last package, unless the pass stopped
    WM_ENTRY_STARTED = 3036,       // display name, action
    WM_ENTRY_SUCCEEDED = 3037,     // display name, action
    WM_ENTRY_BLOCK = 3038,         // after each block of an entry
    WM_ENTRY_FAILED = 3039,        // display name, action; reply 1 goes on, any other stops
    WM_PACKAGE_UNREADABLE = 3040,  // the archive's full path; reply 1 goes on, any other stops
};

}  // namespace lexsetup
