// lexsetup: installs the dictionary packages placed beside it into the host
// application. One wizard at a time: a second start brings the open wizard
// forward and ends.
#include "app/engine_install_actions.h"
#include "app/main_dlg.h"
#include "framework/app_module.h"
#include "framework/message_loop.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

namespace {

// The open wizard's window, seen by every process started from this file:
// the section is shared between them. Written once, when a wizard window
// has been created, and never cleared; a stale value no longer names a
// window.
HWND g_hWndMainDlg __attribute__((section("Shared_S"), shared)) = nullptr;

lexsetup::CAppModule g_module;

// The installer runs with administrator rights from wherever it was saved,
// usually a downloads folder where anyone may have put a library named like
// a system one. From here on libraries are looked for in the system folder
// only; where the system cannot limit the search that far (it lacks
// SetDefaultDllDirectories), the current folder at least is left out.
void LimitLibrarySearchToSystemFolder() {
    using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
    const auto setDefaultDllDirectories = reinterpret_cast<SetDefaultDllDirectoriesCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefaultDllDirectories == nullptr || !setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        SetDllDirectoryW(L"");
    }
}

bool BringOpenWizardForward() {
    const HWND open = g_hWndMainDlg;
    if (open == nullptr || IsWindow(open) != TRUE) return false;
    ShowWindow(open, SW_SHOWNORMAL);
    BringWindowToTop(open);
    SetActiveWindow(open);
    SetForegroundWindow(open);
    return true;
}

}  // namespace

namespace lexsetup {

// Creates the wizard and runs the message loop until the wizard ends; the
// result is the program's exit code. The command line is not read.
int Run(LPWSTR, int showCommand) {
    CMessageLoop loop;
    g_module.AddMessageLoop(&loop);
    int result = 0;
    {
        CMainDlg dialog(g_module);
        EngineInstallActions actions(dialog.Engine());
        dialog.UseInstallActions(actions);
        if (dialog.Create(g_module.GetResourceInstance(), nullptr) == nullptr) {
            // Closed during its initialisation (the packages cannot be
            // prepared) or never created: no window was shown.
            result = dialog.ClosedWith().value_or(0);
        } else {
            g_hWndMainDlg = dialog.m_hWnd;
            ShowWindow(dialog.m_hWnd, showCommand);
            result = loop.Run();
        }
    }
    g_module.RemoveMessageLoop();
    return result;
}

}  // namespace lexsetup

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int showCommand) {
    LimitLibrarySearchToSystemFolder();
    if (BringOpenWizardForward()) return 0;

    CoInitialize(nullptr);  // the installer goes on without COM as well
    DefWindowProcW(nullptr, 0, 0, 0);
    // The bar classes, and the progress bar of the dialog with them.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    g_module.Init(instance);

    const int result = lexsetup::Run(commandLine, showCommand);

    g_module.Term();
    CoUninitialize();
    return result;
}
