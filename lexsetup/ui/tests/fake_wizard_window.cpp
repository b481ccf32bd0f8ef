#include "fake_wizard_window.h"

namespace lexsetup::testing {

FakeWizardWindow::FakeWizardWindow() {
    // The template's placeholder captions.
    m_controls[IDC_STC_MAINDLG_TIPINFO].text = u"IDC_STC_MAINDLG_TIPINFO";
    m_controls[IDC_PRG_MAINDLG_PROGRESS];
    m_controls[IDC_BTN_MAINDLG_NEXT].text = u"Next";
    m_controls[IDC_BTN_MAINDLG_DOWNLOAD].text = u"Download";
    m_controls[IDC_BTN_MAINDLG_CLOSE].text = u"Close";
    m_controls[IDC_LST_MAINDLG_LOG];
    m_controls[IDC_CHK_MAINDLG_LAUNCH].text = u"Launch";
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
    if (!exitCode) exitCode = code;
}

}  // namespace lexsetup::testing
