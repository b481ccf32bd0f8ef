// Stand-in for the host's repair tool WHXRepair.exe: on "-S" it stops the
// stand-in service, at once or after a delay; the idle variant does nothing
// (README.md). Every variant leaves repair-ran.txt beside itself, so that a
// test can tell whether it was started.
#include "standin/standin_service.h"

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

void LeaveTrace() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring trace(path, length);
    trace = trace.substr(0, trace.find_last_of(L'\\') + 1) + L"repair-ran.txt";
    HANDLE file = CreateFileW(trace.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    LeaveTrace();
    if (commandLine == nullptr || wcscmp(commandLine, L"-S") != 0) return 1;
#ifdef WHXREPAIR_IDLE
    return 0;
#else
#ifdef WHXREPAIR_DELAY_MS
    Sleep(WHXREPAIR_DELAY_MS);
#endif
    HANDLE stop = OpenEventW(EVENT_MODIFY_STATE, FALSE, WHX_STANDIN_STOP_EVENT);
    if (stop == nullptr) return 2;
    SetEvent(stop);
    CloseHandle(stop);
    return 0;
#endif
}
