// A running lexsetup.exe, driven from outside as a user drives it: its
// window found on the screen, its buttons clicked with the mouse, keys
// pressed, its pages read and photographed.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lexsetup::testing {

// The wizard's control identifiers.
enum WizardControl : int {
    kPageText = 1000,
    kProgressBar = 1001,
    kNextButton = 1002,
    kDownloadButton = 1003,
    kCloseButton = 1004,
    kLogList = 1006,
    kLaunchCheck = 1008,
};

// Polls condition every 50 ms until it holds or timeoutMs has passed.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);

// A left click in the middle of a control, through the system's input queue.
void ClickControl(HWND control);

class WizardProcess {
public:
    // Starts the program; throws when it cannot be started.
    explicit WizardProcess(const std::u16string& program);
    ~WizardProcess();  // ends the program if it still runs
    WizardProcess(const WizardProcess&) = delete;
    WizardProcess& operator=(const WizardProcess&) = delete;

    // Waits until the wizard's window is on the screen; false when it does
    // not appear within timeoutMs.
    bool WaitForWindow(DWORD timeoutMs = 60000);
    HWND Window() const { return m_window; }
    // A message box of this process, such as the one that reports a package
    // set it cannot read (OK) or another installer at work (Retry, Cancel),
    // with its text; null when none appears in time.
    HWND WaitForMessageBox(DWORD timeoutMs = 60000) const;

    bool IsShown(int control) const;
    bool IsEnabled(int control) const;
    bool IsChecked(int control) const;
    std::u16string Text(int control) const;
    // The lines of the progress list, in their order.
    std::vector<std::u16string> LogLines() const;

    void Click(int control) const { ClickControl(GetDlgItem(m_window, control)); }
    // A key pressed and released while the wizard has the keyboard.
    void PressKey(WORD virtualKey) const;
    // What the title-bar close box sends.
    void CloseBox() const;

    // The exit code, once the program has ended within timeoutMs.
    std::optional<DWORD> WaitForExit(DWORD timeoutMs = 60000) const;

    // Ends the program at once, as a power cut or Task Manager would: under
    // Wine its Unix process gets SIGKILL, so nothing of it runs any more.
    // True once it has ended.
    bool Kill() const;

private:
    std::u16string m_program;
    PROCESS_INFORMATION m_process {};
    HWND m_window = nullptr;
};

// The top-level windows of a process that are visible and whose title is
// title (any title when it is empty); the first found, or null.
HWND FindVisibleWindow(DWORD processId, const std::wstring& title);

// Writes what the screen shows of window as a 24-bit BMP file.
bool SaveScreenshot(HWND window, const std::u16string& path);

// Saves window as NAME.bmp in ScreenshotFolder(): true when saved, false
// when that failed, nothing when no folder was asked for.
std::optional<bool> SaveScreenshotAs(HWND window, const char* name);

// The folder named by the environment variable LEXSETUP_SCREENSHOTS (a Unix
// path under Wine is taken through drive Z:), created if needed; empty when
// the variable is not set.
std::u16string ScreenshotFolder();

}  // namespace lexsetup::testing
