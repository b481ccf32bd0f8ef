// Stand-in for the host's service whxsvc.exe: holds the file named on its
// command line open, as the host's service holds an installed dictionary,
// until the repair tool stops it (README.md).
#include "standin/standin_service.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    // Manual reset: a stop reaches every running service.
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, WHX_STANDIN_STOP_EVENT);
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, WHX_STANDIN_READY_EVENT);
    if (stop == nullptr || ready == nullptr) return 1;
    HANDLE held = INVALID_HANDLE_VALUE;
    if (commandLine != nullptr && *commandLine != L'\0') {
        // Others may read it, but neither write, delete nor rename it.
        held = CreateFileW(commandLine, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (held == INVALID_HANDLE_VALUE) return 2;
    }
    SetEvent(ready);
    // Never outlives a test run by long, whatever happens to the test.
    WaitForSingleObject(stop, 60000);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    return 0;
}
