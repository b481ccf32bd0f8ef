// Control of the host's processes: its background service, which may hold
// installed dictionaries open, and its main program. Every wait is bounded:
// at most 20 checks half a second apart.
#pragma once

#include <string>

#include <windows.h>

namespace lexsetup {

extern const wchar_t kHostServiceName[];  // "whxsvc.exe"

// True when a running process has the executable file name name (compared
// after the system's lower-casing); id receives the first one's process id.
bool FindProcessByName(const std::u16string& name, DWORD* id);
// Terminates the first process of that name with exit code 4 and waits for
// the name to disappear. True when it is not (or no longer) running, or when
// it cannot be opened for termination.
bool TerminateProcessByName(const std::u16string& name);
// Starts the host's repair tool with "-S" and waits for the process named
// name to end. True when it is not running or ended; false when it still
// runs or the repair tool is missing.
bool RunRepairAndWait(const std::u16string& name);
// Stops the host's service, through its repair tool and, failing that, by
// termination. True when it is not running at the end (about 20 seconds at
// most).
bool StopHostService();
// Hands the host program to the shell to start; false when it is unknown
// or missing.
bool LaunchHost();

}  // namespace lexsetup
