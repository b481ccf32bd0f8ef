#include "engine/shell_start.h"

#include <windows.h>
#include <exdisp.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

namespace lexsetup {
namespace {

using ShellExecuteCall = HINSTANCE(WINAPI*)(HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, INT);

ShellExecuteCall SystemShellExecute() {
    static const ShellExecuteCall call = [] {
        HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        // Systems without the search flags refuse them; the start of the
        // program has then left the current folder out of the search.
        if (shell == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) shell = LoadLibraryW(L"shell32.dll");
        return shell == nullptr ? nullptr
                                : reinterpret_cast<ShellExecuteCall>(
                                      reinterpret_cast<void*>(GetProcAddress(shell, "ShellExecuteW")));
    }();
    return call;
}

// Owns one reference to a COM interface.
template <class Interface>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (m_pointer != nullptr) m_pointer->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    Interface* operator->() const { return m_pointer; }
    Interface** Out() { return &m_pointer; }
    void** OutVoid() { return reinterpret_cast<void**>(&m_pointer); }
    explicit operator bool() const { return m_pointer != nullptr; }

private:
    Interface* m_pointer = nullptr;
};

// A VARIANT that frees what it holds.
struct Variant : VARIANT {
    Variant() { VariantInit(this); }
    ~Variant() { VariantClear(this); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

// The desktop's shell is the one the user's desktop window runs in: from
// its folder view the shell's automation object is reached, and what that
// starts runs in the shell's process with the user's rights.
bool StartThroughDesktopShell(const wchar_t* file) {
    ComRef<IShellWindows> windows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                windows.OutVoid()))) {
        return false;
    }
    Variant desktop, none;
    V_VT(&desktop) = VT_I4;
    V_I4(&desktop) = CSIDL_DESKTOP;
    long window = 0;
    ComRef<IDispatch> found;
    if (windows->FindWindowSW(&desktop, &none, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, found.Out()) != S_OK ||
        !found) {
        return false;
    }
    ComRef<IServiceProvider> services;
    ComRef<IShellBrowser> browser;
    ComRef<IShellView> view;
    ComRef<IDispatch> background;
    ComRef<IShellFolderViewDual> folderView;
    ComRef<IDispatch> application;
    ComRef<IShellDispatch2> shell;
    if (FAILED(found->QueryInterface(IID_IServiceProvider, services.OutVoid())) ||
        FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.OutVoid())) ||
        FAILED(browser->QueryActiveShellView(view.Out())) ||
        FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.OutVoid())) ||
        FAILED(background->QueryInterface(IID_IShellFolderViewDual, folderView.OutVoid())) ||
        FAILED(folderView->get_Application(application.Out())) ||
        FAILED(application->QueryInterface(IID_IShellDispatch2, shell.OutVoid()))) {
        return false;
    }
    Variant parameters, folder, verb, show;
    V_VT(&verb) = VT_BSTR;
    V_BSTR(&verb) = SysAllocString(L"open");
    V_VT(&show) = VT_I4;
    V_I4(&show) = SW_SHOWNORMAL;
    BSTR fileText = SysAllocString(file);
    const HRESULT started = shell->ShellExecute(fileText, parameters, folder, verb, show);
    SysFreeString(fileText);
    return SUCCEEDED(started);
}

}  // namespace

bool StartWithInstallerRights(const wchar_t* file, const wchar_t* parameters) {
    const ShellExecuteCall shellExecute = SystemShellExecute();
    // ShellExecuteW reports success with a value above 32.
    return shellExecute != nullptr &&
           reinterpret_cast<INT_PTR>(shellExecute(nullptr, L"open", file, parameters, nullptr, SW_SHOWNORMAL)) > 32;
}

bool StartForUser(const wchar_t* file) { return StartThroughDesktopShell(file) || StartWithInstallerRights(file, nullptr); }

}  // namespace lexsetup
