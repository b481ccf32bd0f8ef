// The messages by which the installation pass on the worker thread reports
// to the wizard dialog. All are sent synchronously; a text in wParam belongs
// to the sender and is valid only during the call.
#pragma once

#include <cstdint>

namespace lexsetup {

enum WorkerMessage : uint32_t {
    WM_INSTALL_START = 3034,       // first thing of the pass
    WM_INSTALL_FINISHED = 3035,    // after the last package, unless the pass stopped
    WM_ENTRY_STARTED = 3036,       // wParam display name, lParam entry action
    WM_ENTRY_SUCCEEDED = 3037,     // wParam display name, lParam entry action
    WM_ENTRY_BLOCK = 3038,         // one block of at most 2048 bytes written
    WM_ENTRY_FAILED = 3039,        // wParam display name, lParam entry action; 1 goes on
    WM_PACKAGE_UNREADABLE = 3040,  // wParam the package's full path; 1 goes on
};

inline bool IsWorkerMessage(uint32_t message) {
    return message >= WM_INSTALL_START && message <= WM_PACKAGE_UNREADABLE;
}

}  // namespace lexsetup
