/*
 * Implements the wizard's dialog. Messages from the window, the worker thread and the buttons are
 * routed to the Wizard object, which drives the controls through the WizardWindow calls here and
 * reaches the engine, the worker and the host through the WizardServices calls. OnInitDialog
 * stores the control handles that ControlWindow hands out, so it must run before anything touches
 * a control. While its window exists, the dialog is registered with the message loop so that
 * dialog keys are handled. Close records its exit code before it ends the loop.
 */
#include "app/main_dlg.h"

#include "engine/host_installation.h"
#include "engine/win32_text.h"
#include "framework/window_centring.h"
#include "ui/wizard_texts.h"
#include "ui/worker_messages.h"

#include "engine/shell_start.h"

#include <commctrl.h>

namespace lexsetup {
namespace {

// The page text grows by this much on the message pages, in pixels.
constexpr int kTipInfoGrowth = 30;
// Posted to the dialog itself when the worker thread cannot be created.
constexpr UINT WM_WORKER_NOT_STARTED = WM_APP + 1;

// The host maker's page from which the host can be installed.
constexpr wchar_t kDownloadPage[] = L"https://wordhaven.lexora.example/download/";

// Loads the IDR_MAINFRAME icon at the system size for the given pair of metrics, so the title bar
// and the taskbar each get an image of their own size; the caller owns the icon and must destroy
// it.
HICON LoadIconAt(HINSTANCE resources, int widthMetric, int heightMetric) {
    return static_cast<HICON>(LoadImageW(resources, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                         GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric),
                                         LR_DEFAULTCOLOR));
}

}  // namespace

CMainDlg::CMainDlg(CAppModule& module) : m_module(module) {}

// The window goes first, so it no longer uses the icons when they are destroyed; after Close the
// window is already gone.
CMainDlg::~CMainDlg() {
    if (m_hWnd != nullptr) DestroyWindow();
    if (m_bigIcon != nullptr) DestroyIcon(m_bigIcon);
    if (m_smallIcon != nullptr) DestroyIcon(m_smallIcon);
}

// Returns TRUE for each message it handles, with its reply in result, and FALSE to leave the rest
// to default dialog handling. IDOK and IDCANCEL also come from Enter and Escape, so they pass
// whatever the notification is; the three wizard buttons count only when clicked.
BOOL CMainDlg::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD) {
    if (message == WM_INITDIALOG) {
        result = OnInitDialog();
        return TRUE;
    }
    if (message == WM_DESTROY) {
        OnDestroy();
        result = 0;
        return TRUE;
    }
    if (IsWorkerMessage(message)) {
        result = m_wizard.OnWorkerMessage(message, reinterpret_cast<const char16_t*>(wParam), lParam);
        return TRUE;
    }
    if (message == WM_WORKER_NOT_STARTED) {
        ReportNothingInstalled(m_hWnd, m_engine);
        result = 0;
        return TRUE;
    }
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        const int notification = HIWORD(wParam);
        const bool dialogCommand = id == IDOK || id == IDCANCEL;
        const bool buttonClick = notification == BN_CLICKED && (id == ControlNext ||
                                                                id == ControlDownload ||
                                                                id == ControlClose);
        if (dialogCommand || buttonClick) {
            m_wizard.OnCommand(id, notification);
            result = 0;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CMainDlg::OnInitDialog() {
    CenterWindow(m_hWnd);

    m_bigIcon = LoadIconAt(m_module.GetResourceInstance(), SM_CXICON, SM_CYICON);
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon));
    m_smallIcon = LoadIconAt(m_module.GetResourceInstance(), SM_CXSMICON, SM_CYSMICON);
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon));

    // With the loop's filter, PreTranslateMessage sees each message first and lets the dialog
    // manager handle Tab, Enter and Escape in this modeless dialog.
    if (CMessageLoop* loop = m_module.GetMessageLoop()) {
        loop->AddMessageFilter(this);
        loop->AddIdleHandler(this);
    }
    UIAddChildWindowContainer(m_hWnd);

    // The wizard reaches controls only through ControlWindow, which returns these fields, so they
    // are filled before it is given its first page.
    m_wndTipInfo = GetDlgItem(m_hWnd, ControlTipInfo);
    m_wndLogList = GetDlgItem(m_hWnd, ControlLog);
    m_wndProgress = GetDlgItem(m_hWnd, ControlProgress);
    m_wndNext = GetDlgItem(m_hWnd, ControlNext);
    m_wndDownload = GetDlgItem(m_hWnd, ControlDownload);
    m_wndClose = GetDlgItem(m_hWnd, ControlClose);
    m_wndLaunchCheck = GetDlgItem(m_hWnd, ControlLaunch);

    SetWindowTextW(m_hWnd, Wide(texts::kTitle));
    m_wizard.ChooseFirstPage();
    return TRUE;  // the dialog manager sets the focus
}

// The dialog object outlives its window inside Run, so the loop must stop calling into it once the
// window is gone.
void CMainDlg::OnDestroy() {
    if (CMessageLoop* loop = m_module.GetMessageLoop()) {
        loop->RemoveMessageFilter(this);
        loop->RemoveIdleHandler(this);
    }
}

BOOL CMainDlg::PreTranslateMessage(MSG* msg) { return m_hWnd != nullptr && IsDialogMessageW(m_hWnd, msg); }

// The parameter block is a member, so the pointer handed to the thread stays valid for as long as
// the dialog object exists.
HANDLE CMainDlg::StartWorker() {
    m_workerParam.dialog = m_hWnd;
    m_workerParam.actions = m_actions;
    DWORD threadId = 0;
    m_hWorker = CreateThread(nullptr, 0, WorkerThreadProc, &m_workerParam, 0, &threadId);
    if (m_hWorker == nullptr) {
        // Without a worker the wizard would wait on the Running page for
        // ever, unable to close: it tells that nothing was installed instead,
        // once the Running page is up.
        PostMessageW(m_hWnd, WM_WORKER_NOT_STARTED, 0, 0);
        return nullptr;
    }
    CloseHandle(m_hWorker);
    return m_hWorker;
}

// Maps the wizard's control identifiers to the handles stored in OnInitDialog; any other value
// gives a null handle.
HWND CMainDlg::ControlWindow(WizardControl control) const {
    switch (control) {
    case ControlTipInfo: return m_wndTipInfo;
    case ControlProgress: return m_wndProgress;
    case ControlNext: return m_wndNext;
    case ControlDownload: return m_wndDownload;
    case ControlClose: return m_wndClose;
    case ControlLog: return m_wndLogList;
    case ControlLaunch: return m_wndLaunchCheck;
    }
    return nullptr;
}

void CMainDlg::SetText(WizardControl control, const std::u16string& text) {
    SetWindowTextW(ControlWindow(control), Wide(text));
}

void CMainDlg::Show(WizardControl control, bool visible) {
    // SW_SHOWNA shows the control without activating it, so the focus stays where it is.
    ShowWindow(ControlWindow(control), visible ? SW_SHOWNA : SW_HIDE);
}

void CMainDlg::Enable(WizardControl control, bool enabled) { EnableWindow(ControlWindow(control), enabled); }

void CMainDlg::SetChecked(WizardControl control, bool checked) {
    SendMessageW(ControlWindow(control), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CMainDlg::Focus(WizardControl control) {
    // Through the dialog manager, so that a push button also becomes the
    // default one, as when tabbed to.
    SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ControlWindow(control)), TRUE);
}

bool CMainDlg::IsChecked(WizardControl control) {
    return SendMessageW(ControlWindow(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// GetWindowRect gives screen coordinates but MoveWindow wants dialog coordinates, so both corners
// are converted; only the bottom moves. A text 40 pixels high becomes 70 when grown and 40 again
// when shrunk, so grow and shrink calls must alternate.
void CMainDlg::ResizeTipInfo(bool grow) {
    RECT rect = {};
    GetWindowRect(m_wndTipInfo, &rect);
    rect.bottom += grow ? kTipInfoGrowth : -kTipInfoGrowth;
    POINT topLeft = {rect.left, rect.top};
    POINT bottomRight = {rect.right, rect.bottom};
    ScreenToClient(m_hWnd, &topLeft);
    ScreenToClient(m_hWnd, &bottomRight);
    MoveWindow(m_wndTipInfo, topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y, TRUE);
}

// Greys or restores Close on the system menu, which also governs the title-bar close button.
void CMainDlg::EnableCloseCommand(bool enabled) {
    EnableMenuItem(GetSystemMenu(m_hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// The range starts at zero, and its upper end must fit the 16-bit half of MAKELPARAM: with upper
// 120 the bar runs from 0 to 120, and each AdvanceProgress moves it one step.
void CMainDlg::SetProgressRange(uint16_t upper) { SendMessageW(m_wndProgress, PBM_SETRANGE, 0, MAKELPARAM(0, upper)); }

void CMainDlg::SetProgressPosition(int position) { SendMessageW(m_wndProgress, PBM_SETPOS, position, 0); }

void CMainDlg::AdvanceProgress() { SendMessageW(m_wndProgress, PBM_DELTAPOS, 1, 0); }

void CMainDlg::AddLogLine(const std::u16string& line) {
    SendMessageW(m_wndLogList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(line)));
}

void CMainDlg::ShowMessageBox(const std::u16string& text, const char16_t* caption) {
    MessageBoxW(m_hWnd, Wide(text), caption != nullptr ? reinterpret_cast<const wchar_t*>(caption) : nullptr, MB_OK);
}

// Only the Retry button gives true; Cancel or closing the box gives false.
bool CMainDlg::AskToRetry(const std::u16string& text, const char16_t* caption) {
    return MessageBoxW(m_hWnd, Wide(text), reinterpret_cast<const wchar_t*>(caption),
                       MB_RETRYCANCEL | MB_ICONINFORMATION) == IDRETRY;
}

void CMainDlg::HideWindow() { ShowWindow(m_hWnd, SW_HIDE); }

// The code is stored before the window goes, so Run can read it through ClosedWith when the dialog
// closes during its creation; PostQuitMessage then ends the loop with the same code.
void CMainDlg::Close(int exitCode) {
    m_closedWith = exitCode;
    DestroyWindow();
    PostQuitMessage(exitCode);
}

bool CMainDlg::IsHostInstalled() { return lexsetup::IsHostInstalled(); }

std::u16string CMainDlg::DescribePending() {
    std::u16string text;
    m_engine.DescribePending(text);
    return text;
}

// Before UseInstallActions has been called, nothing is started and the result is false.
bool CMainDlg::LaunchHostAndShowManager() { return m_actions != nullptr && m_actions->LaunchHostAndShowManager(); }

// The browser opens the page with the user's own rights, not the installer's.
void CMainDlg::OpenDownloadPage() { StartForUser(kDownloadPage); }

}  // namespace lexsetup
