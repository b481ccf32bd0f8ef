// The wizard's window: the dialog made from template IDD_MAINDLG. It shows
// what the wizard logic decides, hands the worker's reports to it, and runs
// the installation pass on the worker thread.
#pragma once

#include "app/worker.h"
#include "engine/install_engine.h"
#include "engine/installation_lock.h"
#include "framework/app_module.h"
#include "framework/dialog_impl.h"
#include "framework/message_loop.h"
#include "framework/update_ui.h"
#include "ui/wizard.h"

#include <windows.h>

#include <optional>

namespace lexsetup {

class CMainDlg : public CDialogImpl<CMainDlg>,
                 public CUpdateUI<CMainDlg>,
                 public CMessageFilter,
                 public CIdleHandler,
                 private WizardWindow,
                 private WizardServices {
public:
    enum { IDD = IDD_MAINDLG };

    explicit CMainDlg(CAppModule& module);
    ~CMainDlg() override;

    // The installation pass and the host start; set before the window is created.
    void UseInstallActions(InstallActions& actions) { m_actions = &actions; }
    InstallEngine& Engine() { return m_engine; }

    // The exit code the dialog closed itself with, if it did.
    std::optional<int> ClosedWith() const { return m_closedWith; }

    BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnIdle() override { return FALSE; }

    HANDLE StartWorker();

private:
    BOOL OnInitDialog();
    void OnDestroy();
    HWND ControlWindow(WizardControl control) const;

    // WizardWindow: the seven controls and the dialog itself.
    void SetText(WizardControl control, const std::u16string& text) override;
    void Show(WizardControl control, bool visible) override;
    void Enable(WizardControl control, bool enabled) override;
    void SetChecked(WizardControl control, bool checked) override;
    void Focus(WizardControl control) override;
    bool IsChecked(WizardControl control) override;
    void ResizeTipInfo(bool grow) override;
    void EnableCloseCommand(bool enabled) override;
    void SetProgressRange(uint16_t upper) override;
    void SetProgressPosition(int position) override;
    void AdvanceProgress() override;
    void AddLogLine(const std::u16string& line) override;
    void ShowMessageBox(const std::u16string& text, const char16_t* caption) override;
    bool AskToRetry(const std::u16string& text, const char16_t* caption) override;
    void HideWindow() override;
    void Close(int exitCode) override;

    // WizardServices: the install engine, the worker and the host.
    bool IsHostInstalled() override;
    bool LockInstallation() override { return m_installationLock.TryAcquire(); }
    int CountPendingEntries() override { return m_engine.CountPendingEntries(); }
    int TotalBlocks() override { return m_engine.TotalBlocks(); }
    std::u16string DescribePending() override;
    void StartInstallPass() override { StartWorker(); }
    bool LaunchHostAndShowManager() override;
    void OpenDownloadPage() override;

    CAppModule& m_module;
    Wizard m_wizard {*this, *this};
    HWND m_wndTipInfo = nullptr;
    HWND m_wndLogList = nullptr;
    HWND m_wndProgress = nullptr;
    HWND m_wndLaunchCheck = nullptr;
    HWND m_wndNext = nullptr;
    HWND m_wndDownload = nullptr;
    HWND m_wndClose = nullptr;
    InstallEngine m_engine;
    InstallationLock m_installationLock;  // held until the dialog object goes, after the finish
    WorkerParam m_workerParam;
    HANDLE m_hWorker = nullptr;

    InstallActions* m_actions = nullptr;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    std::optional<int> m_closedWith;
};

}  // namespace lexsetup
