/*
 * Records what the wizard asks of the window. Captions are set as the template leaves them, each
 * message box is stored with its caption (none when null), retry answers are taken in order, and
 * close calls are counted while only the first exit code is kept.
 */
#include "ui/tests/fake_wizard_window.h"

namespace lexsetup::testing {

FakeWizardWindow::FakeWizardWindow() {
    // The template's placeholder captions.
    m_controls[ControlTipInfo].text = u"IDC_STC_MAINDLG_TIPINFO";
    // Indexing alone creates a default ControlState, so the progress bar and log list start with
    // empty text.
    m_controls[ControlProgress];
    m_controls[ControlNext].text = u"Next";
    m_controls[ControlDownload].text = u"Download";
    m_controls[ControlClose].text = u"Close";
    m_controls[ControlLog];
    m_controls[ControlLaunch].text = u"Launch";
}

void FakeWizardWindow::ShowMessageBox(const std::u16string& text, const char16_t* caption) {
    MessageBoxShown shown {text, std::nullopt};
    if (caption != nullptr) shown.caption = caption;
    messageBoxes.push_back(shown);
}

bool FakeWizardWindow::AskToRetry(const std::u16string& text, const char16_t* caption) {
    ShowMessageBox(text, caption);
    if (retryAnswers.empty()) return false;
    const bool retry = retryAnswers.front();
    retryAnswers.erase(retryAnswers.begin());
    return retry;
}

void FakeWizardWindow::Close(int code) {
    ++closeCalls;
    // Later closes are still counted but keep the first code.
    if (!exitCode) exitCode = code;
}

}  // namespace lexsetup::testing
