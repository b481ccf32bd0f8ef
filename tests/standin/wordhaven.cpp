// Stand-in for the host program: opens its tray window "WHTray", after the
// delay that tray_delay_ms.txt beside it gives (none without it), and
// writes into broadcasts.txt beside it how many show-manager broadcasts it
// received (README.md).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// After the first broadcast the host listens this long for more, so that a
// second one would be counted; it never runs longer than kLifetimeMs.
constexpr DWORD kListenAfterFirstMs = 3000;
constexpr DWORD kLifetimeMs = 40000;

UINT g_showManager = 0;
int g_received = 0;
DWORD g_firstAt = 0;

LRESULT CALLBACK TrayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_showManager != 0 && message == g_showManager) {
        if (g_received++ == 0) g_firstAt = GetTickCount();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

std::wstring Beside(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

DWORD TrayDelayMs() {
    FILE* file = _wfopen(Beside(L"tray_delay_ms.txt").c_str(), L"r");
    if (file == nullptr) return 0;
    unsigned long delay = 0;
    if (fscanf(file, "%lu", &delay) != 1) delay = 0;
    fclose(file);
    return delay;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const DWORD started = GetTickCount();
    Sleep(TrayDelayMs());
    g_showManager = RegisterWindowMessageW(L"ShowDictManagerWindow_MsgName");
    WNDCLASSW trayClass {};
    trayClass.lpfnWndProc = TrayProc;
    trayClass.hInstance = instance;
    trayClass.lpszClassName = L"WordhavenStandInTray";
    if (g_showManager == 0 || !RegisterClassW(&trayClass)) return 1;
    HWND tray = CreateWindowExW(0, trayClass.lpszClassName, L"WHTray", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                instance, nullptr);
    if (tray == nullptr) return 2;
    for (;;) {
        const DWORD now = GetTickCount();
        if (now - started >= kLifetimeMs) break;
        if (g_received > 0 && now - g_firstAt >= kListenAfterFirstMs) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    DestroyWindow(tray);
    // Written aside and renamed, so that a reader finds the whole count or none.
    const std::wstring written = Beside(L"broadcasts.tmp");
    FILE* record = _wfopen(written.c_str(), L"w");
    if (record == nullptr) return 3;
    fprintf(record, "%d\n", g_received);
    fclose(record);
    return MoveFileExW(written.c_str(), Beside(L"broadcasts.txt").c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
