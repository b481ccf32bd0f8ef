#include "framework/dialog_impl.h"

namespace lexsetup {
namespace {

// The object whose window is being created on this thread. The dialog
// procedure takes it at the window's first message (WM_SETFONT comes before
// WM_INITDIALOG), so the creation parameter stays the caller's own.
thread_local CDialogWindow* t_creating = nullptr;

CDialogWindow* Attached(HWND window) {
    return reinterpret_cast<CDialogWindow*>(GetWindowLongPtrW(window, DWLP_USER));
}

// Messages whose result a dialog procedure returns itself instead of
// through DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message) {
    switch (message) {
    case WM_INITDIALOG:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return true;
    default:
        return false;
    }
}

}  // namespace

CDialogWindow::~CDialogWindow() {
    if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return;
    // The derived object is gone already: the window's last messages get the
    // default processing, not a message map that no longer exists.
    SetWindowLongPtrW(m_hWnd, DWLP_USER, 0);
    ::DestroyWindow(m_hWnd);
}

DLGPROC CDialogWindow::GetDialogProc() { return DialogProc; }

void CDialogWindow::OnFinalMessage(HWND) {}

BOOL CDialogWindow::DestroyWindow() { return m_hWnd != nullptr && ::DestroyWindow(m_hWnd); }

HWND CDialogWindow::CreateFromTemplate(HINSTANCE resources, int id, HWND parent, LPARAM parameter) {
    t_creating = this;
    const HWND window = CreateDialogParamW(resources, MAKEINTRESOURCEW(id), parent, GetDialogProc(), parameter);
    t_creating = nullptr;
    // A dialog that destroyed itself during WM_INITDIALOG comes back as null
    // and has already let go of its handle.
    return window;
}

INT_PTR CALLBACK CDialogWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CDialogWindow* dialog = Attached(window);
    if (dialog == nullptr) {
        if (t_creating == nullptr) return FALSE;
        dialog = t_creating;
        t_creating = nullptr;
        dialog->m_hWnd = window;
        SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(dialog));
    }
    LRESULT result = 0;
    const BOOL handled = dialog->ProcessWindowMessage(window, message, wParam, lParam, result);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, DWLP_USER, 0);
        dialog->m_hWnd = nullptr;
        dialog->OnFinalMessage(window);
        return handled;
    }
    if (!handled) return FALSE;
    if (ReturnsResultDirectly(message)) return static_cast<INT_PTR>(result);
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}

}  // namespace lexsetup
