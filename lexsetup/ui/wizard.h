// The wizard's logic: its state, what each page shows, how the user's
// commands and the worker's reports move it on. It works on the window and
// the installer only through the two interfaces below, so it runs the same
// with the real dialog and with the test doubles.
#pragma once

#include "ui/resources/resource.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace lexsetup {

enum WizardState : int32_t {
    Initial = 0,      // constructed, first page not yet chosen
    Welcome = 1,      // entries are pending; waiting for Next
    Running = 2,      // the worker is installing
    Finished = 3,     // the installation pass has ended
    UpToDate = 4,     // nothing to install or upgrade
    HostMissing = 5,  // the host is not installed, or its installation is incomplete
};

// The dialog's controls, by their template ids.
enum WizardControl : int {
    ControlTipInfo = IDC_STC_MAINDLG_TIPINFO,     // page text
    ControlProgress = IDC_PRG_MAINDLG_PROGRESS,   // progress bar
    ControlNext = IDC_BTN_MAINDLG_NEXT,
    ControlDownload = IDC_BTN_MAINDLG_DOWNLOAD,
    ControlClose = IDC_BTN_MAINDLG_CLOSE,         // Cancel, Close or Finish
    ControlLog = IDC_LST_MAINDLG_LOG,             // progress lines
    ControlLaunch = IDC_CHK_MAINDLG_LAUNCH,       // start the host at the end
};

// Exit codes of the program when the wizard closes.
enum WizardExitCode : int {
    ExitDone = 1,       // closed by a button or IDOK
    ExitCancelled = 2,  // closed by IDCANCEL, or the packages cannot be prepared
};

// What the wizard does to its window.
class WizardWindow {
public:
    virtual void SetText(WizardControl control, const std::u16string& text) = 0;
    // Shown without activation, or hidden.
    virtual void Show(WizardControl control, bool visible) = 0;
    virtual void Enable(WizardControl control, bool enabled) = 0;
    virtual void SetChecked(WizardControl control, bool checked) = 0;
    virtual bool IsChecked(WizardControl control) = 0;
    // Gives the control the keyboard, as Tab would.
    virtual void Focus(WizardControl control) = 0;
    // Moves the page text's bottom edge 30 pixels down (grow) or up.
    virtual void ResizeTipInfo(bool grow) = 0;
    // The system menu's Close item, and with it the close box and Alt+F4.
    virtual void EnableCloseCommand(bool enabled) = 0;
    virtual void SetProgressRange(uint16_t upper) = 0;  // lower limit 0
    virtual void SetProgressPosition(int position) = 0;
    virtual void AdvanceProgress() = 0;  // by one
    virtual void AddLogLine(const std::u16string& line) = 0;
    // Modal; returns when the user has closed it. A null caption leaves the
    // system's own.
    virtual void ShowMessageBox(const std::u16string& text, const char16_t* caption) = 0;
    // Modal, with Retry and Cancel; true when the user chose Retry.
    virtual bool AskToRetry(const std::u16string& text, const char16_t* caption) = 0;
    virtual void HideWindow() = 0;
    // Destroys the window, then ends the message loop with exitCode.
    virtual void Close(int exitCode) = 0;

protected:
    ~WizardWindow() = default;
};

// What the wizard asks of the installer around it.
class WizardServices {
public:
    virtual bool IsHostInstalled() = 0;
    // The machine's installation lock (installation_lock.h), taken without
    // waiting and held until the wizard ends; false while another installer
    // holds it.
    virtual bool LockInstallation() = 0;
    // The install engine's counts: -1 (and 0 blocks) when the package set
    // cannot be prepared.
    virtual int CountPendingEntries() = 0;
    virtual int TotalBlocks() = 0;
    virtual std::u16string DescribePending() = 0;
    // Starts the installation pass on the worker thread; it reports with the
    // worker messages.
    virtual void StartInstallPass() = 0;
    // Applies the installed dictionaries, starts the host and asks it to show
    // its dictionary manager; blocks until the host is up or given up on.
    virtual bool LaunchHostAndShowManager() = 0;
    virtual void OpenDownloadPage() = 0;

protected:
    ~WizardServices() = default;
};

class Wizard {
public:
    Wizard(WizardWindow& window, WizardServices& services) : m_window(window), m_services(services) {}

    WizardState State() const { return m_nState; }
    bool IsSingleEntry() const { return m_bSingleEntry; }

    // Picks the first page from the host and the packages; may close the
    // wizard when the packages cannot be prepared.
    void ChooseFirstPage();

    // WM_COMMAND from a control or the dialog manager.
    void OnCommand(int id, int notification);
    // A worker message; text is its wParam, action its lParam. The result is
    // the one the worker receives.
    intptr_t OnWorkerMessage(uint32_t message, const char16_t* text, intptr_t action);

    void ShowWelcomePage();
    void StartInstall();
    void ShowFinishedPage();
    void ShowUpToDatePage();
    void ShowHostMissingPage();
    void ShowProgressLine(const std::u16string& line);

private:
    // The line form for a message and entry action, or null for an action
    // that is neither install nor upgrade.
    static const char16_t* LineForm(uint32_t message, intptr_t action);
    // Welcome, UpToDate and HostMissing: a grown page text, the captions
    // given, and the buttons of that page.
    void ShowMessagePage(WizardState page, const std::u16string& text,
                         std::initializer_list<std::pair<WizardControl, const char16_t*>> captions);
    void FinishAction();
    void DownloadAction();

    WizardWindow& m_window;
    WizardServices& m_services;
    WizardState m_nState = Initial;
    bool m_bSingleEntry = false;
};

}  // namespace lexsetup
