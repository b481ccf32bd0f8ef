// Test doubles for the wizard: a window that keeps the state of the seven
// controls as the template creates them, and an installer whose answers the
// test sets.
#pragma once

#include "ui/wizard.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lexsetup::testing {

struct ControlState {
    std::u16string text;
    bool visible = true;  // every control is visible in the template
    bool enabled = true;
    bool checked = false;
};

struct MessageBoxShown {
    std::u16string text;
    std::optional<std::u16string> caption;  // none: the system's own
};

class FakeWizardWindow : public WizardWindow {
public:
    FakeWizardWindow();

    void SetText(WizardControl control, const std::u16string& text) override { m_controls[control].text = text; }
    void Show(WizardControl control, bool visible) override { m_controls[control].visible = visible; }
    void Enable(WizardControl control, bool enabled) override { m_controls[control].enabled = enabled; }
    void SetChecked(WizardControl control, bool checked) override { m_controls[control].checked = checked; }
    bool IsChecked(WizardControl control) override { return m_controls[control].checked; }
    void Focus(WizardControl control) override { focus = control; }
    void ResizeTipInfo(bool grow) override { tipGrowth += grow ? 30 : -30; }
    void EnableCloseCommand(bool enabled) override { closeCommandEnabled = enabled; }
    void SetProgressRange(uint16_t upper) override { progressUpper = upper; }
    void SetProgressPosition(int position) override { progressPositions.push_back(position); }
    void AdvanceProgress() override { ++progressAdvances; }
    void AddLogLine(const std::u16string& line) override { logLines.push_back(line); }
    void ShowMessageBox(const std::u16string& text, const char16_t* caption) override;
    // Recorded with the message boxes; answers from retryAnswers in turn,
    // Cancel once they run out.
    bool AskToRetry(const std::u16string& text, const char16_t* caption) override;
    void HideWindow() override { hidden = true; }
    void Close(int exitCode) override;

    const ControlState& Control(WizardControl control) const { return m_controls.at(control); }
    ControlState& Control(WizardControl control) { return m_controls.at(control); }

    int tipGrowth = 0;  // pixels the page text has grown against the template
    bool closeCommandEnabled = true;
    std::optional<uint16_t> progressUpper;
    std::vector<int> progressPositions;
    int progressAdvances = 0;
    std::vector<std::u16string> logLines;
    std::vector<MessageBoxShown> messageBoxes;
    std::vector<bool> retryAnswers;
    bool hidden = false;
    std::optional<WizardControl> focus;  // as last given; none when never moved
    std::optional<int> exitCode;
    int closeCalls = 0;

private:
    std::map<WizardControl, ControlState> m_controls;
};

class FakeInstaller : public WizardServices {
public:
    bool IsHostInstalled() override { return hostInstalled; }
    // Refused while lockRefusals lasts.
    bool LockInstallation() override {
        ++lockAttempts;
        if (lockRefusals == 0) return true;
        --lockRefusals;
        return false;
    }
    int CountPendingEntries() override {
        ++countRequests;
        return pendingEntries;
    }
    int TotalBlocks() override { return totalBlocks; }
    std::u16string DescribePending() override { return pendingDescription; }
    void StartInstallPass() override { ++workersStarted; }
    bool LaunchHostAndShowManager() override {
        ++launches;
        return true;
    }
    void OpenDownloadPage() override { ++downloadPagesOpened; }

    bool hostInstalled = true;
    int lockRefusals = 0;
    int lockAttempts = 0;
    int countRequests = 0;  // each one prepares the packages, on first use
    int pendingEntries = 2;
    int totalBlocks = 5;
    std::u16string pendingDescription = u"安装《A》升级《B》";
    int workersStarted = 0;
    int launches = 0;
    int downloadPagesOpened = 0;
};

}  // namespace lexsetup::testing
