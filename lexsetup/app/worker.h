// The worker thread that runs the installation pass while the main thread
// keeps the wizard's window alive.
#pragma once

#include "engine/install_engine.h"

#include <windows.h>

namespace lexsetup {

// The work the wizard hands off: InstallEngine's installation pass and the
// host start at the end (engine_install_actions.h); tests put fakes in.
class InstallActions {
public:
    // On the worker thread: installs every pending entry and reports each
    // step to dialog with the worker messages; false when the pass stopped or
    // could not start.
    virtual bool Install(HWND dialog) = 0;
    // On the main thread, at the end: applies the installed dictionaries,
    // starts the host and asks it to show its dictionary manager.
    virtual bool LaunchHostAndShowManager() = 0;

protected:
    ~InstallActions() = default;
};

// The worker's start block: it lives in the dialog object, which outlives the
// worker, so the worker owns nothing.
struct WorkerParam {
    HWND dialog = nullptr;
    InstallActions* actions = nullptr;
};

// 0 when the pass ran to its end, -1 when it stopped, 1 without a start
// block, a window or a pass.
DWORD WINAPI WorkerThreadProc(LPVOID param);

// Reports to dialog, as a pass does, every pending entry of engine as started
// and failed, then the end of the pass: what the user is told when no pass
// could run. Works from any thread.
void ReportNothingInstalled(HWND dialog, const InstallEngine& engine);

}  // namespace lexsetup
