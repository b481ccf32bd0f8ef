#include "ui/wizard.h"

#include "framework/text_format.h"
#include "ui/wizard_texts.h"
#include "ui/worker_messages.h"

namespace lexsetup {
namespace {

// The dialog manager's command ids and a button's click notification.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kButtonClicked = 0;

constexpr intptr_t kActionInstall = 1;
constexpr intptr_t kActionUpgrade = 2;

}  // namespace

void Wizard::ChooseFirstPage() {
    if (!m_services.IsHostInstalled()) {
        ShowHostMissingPage();
        return;
    }
    // Another installer, started from wherever, is preparing or installing:
    // this one waits until the user sees that one has ended, or gives up.
    while (!m_services.LockInstallation()) {
        if (!m_window.AskToRetry(texts::kOtherInstallerRunning, texts::kTitle)) {
            m_window.Close(ExitCancelled);
            return;
        }
    }
    const int pending = m_services.CountPendingEntries();
    if (pending > 0) {
        if (pending == 1) m_bSingleEntry = true;
        ShowWelcomePage();
    } else if (pending == 0) {
        ShowUpToDatePage();
    } else {
        m_window.ShowMessageBox(texts::kPrepareFailed, nullptr);
        m_window.Close(ExitCancelled);
    }
}

void Wizard::ShowWelcomePage() {
    ShowMessagePage(Welcome, FormatText(texts::kWelcomeForm, {m_services.DescribePending()}),
                    {{ControlNext, texts::kNext}, {ControlClose, texts::kCancel}});
}

void Wizard::StartInstall() {
    m_window.ResizeTipInfo(false);
    if (!m_bSingleEntry) {
        m_window.Show(ControlTipInfo, false);
        m_window.Show(ControlLog, true);
    }
    m_window.Show(ControlProgress, true);
    m_window.EnableCloseCommand(false);
    m_window.Enable(ControlNext, false);
    m_window.Enable(ControlClose, false);
    // The bar's range message carries 16 bits per limit.
    m_window.SetProgressRange(static_cast<uint16_t>(m_services.TotalBlocks()));
    m_services.StartInstallPass();
    m_nState = Running;
}

void Wizard::ShowFinishedPage() {
    m_window.SetText(ControlLaunch, texts::kLaunchHost);
    m_window.SetText(ControlClose, texts::kFinish);
    m_window.Show(ControlProgress, false);
    m_window.Show(ControlLaunch, true);
    m_window.Show(ControlNext, false);
    m_window.Show(ControlDownload, false);
    m_window.SetChecked(ControlLaunch, true);
    m_window.EnableCloseCommand(true);
    m_window.Enable(ControlNext, true);
    m_window.Enable(ControlClose, true);
    // Disabling Next took the keyboard focus with it; without a focus the
    // dialog hears neither Enter nor Escape nor Tab until it is clicked.
    m_window.Focus(ControlClose);
    m_nState = Finished;
}

void Wizard::ShowUpToDatePage() {
    ShowMessagePage(UpToDate, texts::kUpToDate, {{ControlClose, texts::kClose}});
}

void Wizard::ShowHostMissingPage() {
    ShowMessagePage(HostMissing, texts::kHostMissing,
                    {{ControlDownload, texts::kDownload}, {ControlClose, texts::kClose}});
}

void Wizard::ShowMessagePage(WizardState page, const std::u16string& text,
                             std::initializer_list<std::pair<WizardControl, const char16_t*>> captions) {
    m_window.ResizeTipInfo(true);
    m_window.SetText(ControlTipInfo, text);
    for (const auto& [button, caption] : captions) m_window.SetText(button, caption);
    m_window.Show(ControlTipInfo, true);
    m_window.Show(ControlLog, false);
    m_window.Show(ControlProgress, false);
    m_window.Show(ControlLaunch, false);
    m_window.Show(ControlNext, page == Welcome);
    m_window.Show(ControlDownload, page == HostMissing);
    m_window.Show(ControlClose, true);
    m_nState = page;
}

void Wizard::ShowProgressLine(const std::u16string& line) {
    if (m_bSingleEntry) {
        m_window.SetText(ControlTipInfo, line);
    } else {
        m_window.AddLogLine(line);
    }
}

void Wizard::OnCommand(int id, int notification) {
    // While the worker runs the wizard cannot be closed by any command: the
    // process must not end under a pass that is writing into the host.
    if (m_nState == Running) return;
    switch (id) {
    case kIdOk:
        m_window.Close(ExitDone);
        return;
    case kIdCancel:
        m_window.Close(ExitCancelled);
        return;
    }
    if (notification != kButtonClicked) return;
    switch (id) {
    case ControlNext:
        if (m_nState == Welcome) StartInstall();
        return;
    case ControlDownload:
        DownloadAction();
        return;
    case ControlClose:
        FinishAction();
        return;
    }
}

void Wizard::DownloadAction() {
    if (m_nState == HostMissing) m_services.OpenDownloadPage();
    m_window.Close(ExitDone);
}

void Wizard::FinishAction() {
    if (m_nState == Finished && m_window.IsChecked(ControlLaunch)) {
        m_window.HideWindow();
        m_services.LaunchHostAndShowManager();
    }
    m_window.Close(ExitDone);
}

const char16_t* Wizard::LineForm(uint32_t message, intptr_t action) {
    if (action != kActionInstall && action != kActionUpgrade) return nullptr;
    const bool install = action == kActionInstall;
    switch (message) {
    case WM_ENTRY_STARTED: return install ? texts::kInstallStartedForm : texts::kUpgradeStartedForm;
    case WM_ENTRY_SUCCEEDED: return install ? texts::kInstallSucceededForm : texts::kUpgradeSucceededForm;
    case WM_ENTRY_FAILED: return install ? texts::kInstallFailedForm : texts::kUpgradeFailedForm;
    default: return nullptr;
    }
}

intptr_t Wizard::OnWorkerMessage(uint32_t message, const char16_t* text, intptr_t action) {
    const std::u16string_view argument = text != nullptr ? std::u16string_view(text) : std::u16string_view();
    switch (message) {
    case WM_INSTALL_START:
        m_window.SetProgressPosition(0);
        return 1;
    case WM_INSTALL_FINISHED:
        // Asked again; the bar clamps a total beyond its 16-bit range.
        m_window.SetProgressPosition(m_services.TotalBlocks());
        ShowFinishedPage();
        return 1;
    case WM_ENTRY_BLOCK:
        m_window.AdvanceProgress();
        return 1;
    case WM_ENTRY_STARTED:
    case WM_ENTRY_SUCCEEDED:
    case WM_ENTRY_FAILED: {
        const char16_t* form = LineForm(message, action);
        if (form == nullptr) return 0;
        ShowProgressLine(FormatText(form, {argument}));
        return 1;
    }
    case WM_PACKAGE_UNREADABLE: {
        // Into the list box even in single-entry mode, where it stays hidden
        // and the message box is what the user sees.
        const std::u16string line = FormatText(texts::kPackageUnreadableForm, {argument});
        m_window.AddLogLine(line);
        m_window.ShowMessageBox(line, texts::kErrorCaption);
        return 1;
    }
    default:
        return 0;
    }
}

}  // namespace lexsetup
