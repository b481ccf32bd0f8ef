/*
 * Drives the installer as a test sees it. The program is started as a child process in its own
 * folder, the wizard is found by process and title, its controls are read through window messages,
 * and it is operated with synthetic mouse and key input. WaitForWindow must succeed before any
 * control is read or clicked, since it sets the window the other calls address. Under Wine the
 * process can be killed from the Unix side, and a window can be saved as a bitmap when a
 * screenshot folder is set in the environment.
 */
#include "app/tests/wizard_process.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace lexsetup::testing {
namespace {

const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

struct WindowSearch {
    DWORD processId;
    const std::wstring* title;
    HWND found;
};

// TRUE lets EnumWindows go on and FALSE stops it at the first match. Only visible windows of the
// process count, and an empty title accepts any of them. Titles longer than the 256-unit buffer
// are cut short before the comparison.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search.processId || IsWindowVisible(window) != TRUE) return TRUE;
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    if (!search.title->empty() && *search.title != title) return TRUE;
    search.found = window;
    return FALSE;
}

INPUT MouseInput(DWORD flags) {
    INPUT input {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    return input;
}

INPUT KeyInput(WORD virtualKey, DWORD flags) {
    INPUT input {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = flags;
    return input;
}

void SendPressAndRelease(const INPUT& press, const INPUT& release) {
    INPUT both[] = {press, release};
    SendInput(2, both, sizeof(INPUT));
}

}  // namespace

// The condition is tested before the deadline, so one that is already true succeeds even with a
// zero timeout; otherwise it is polled every 50 ms, giving about five tries in 200 ms.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() >= deadline) return false;
        Sleep(50);
    }
    return true;
}

HWND FindVisibleWindow(DWORD processId, const std::wstring& title) {
    WindowSearch search {processId, &title, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

WizardProcess::WizardProcess(const std::u16string& program) : m_program(program) {
    // CreateProcessW may write into the command line, hence the modifiable buffer; the path is
    // quoted so that spaces in it stay within one argument.
    std::wstring commandLine = L"\"" + std::wstring(Wide(program)) + L"\"";
    const std::wstring folder = std::filesystem::path(program).parent_path().wstring();
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(Wide(program), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &m_process)) {
        throw std::runtime_error("cannot start the installer");
    }
}

WizardProcess::~WizardProcess() {
    // A wizard still running when the object goes is terminated with exit code 99 and given up to
    // ten seconds to end.
    if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_process.hProcess, 99);
        WaitForSingleObject(m_process.hProcess, 10000);
    }
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
}

bool WizardProcess::WaitForWindow(DWORD timeoutMs) {
    static const std::wstring kTitle = L"Wordhaven本地词典包安装向导";
    // m_window is set on each try, so it names the wizard from the first poll that finds it.
    return WaitUntil([&] { return (m_window = FindVisibleWindow(m_process.dwProcessId, kTitle)) != nullptr; },
                     timeoutMs);
}

HWND WizardProcess::WaitForMessageBox(DWORD timeoutMs) const {
    HWND box = nullptr;
    WaitUntil(
        [&] {
            // Each round tests only the first visible window the enumeration yields; that window
            // counts when it has the dialog class and an OK or Retry button. On timeout the last
            // window tested is returned, which may be null.
            box = FindVisibleWindow(m_process.dwProcessId, L"");
            wchar_t className[32] = {};
            if (box != nullptr) GetClassNameW(box, className, 32);
            return box != nullptr && std::wstring(className) == L"#32770" &&
                   (GetDlgItem(box, IDOK) != nullptr || GetDlgItem(box, IDRETRY) != nullptr);
        },
        timeoutMs);
    return box;
}

bool WizardProcess::IsShown(int control) const { return IsWindowVisible(GetDlgItem(m_window, control)) == TRUE; }

bool WizardProcess::IsEnabled(int control) const { return IsWindowEnabled(GetDlgItem(m_window, control)) == TRUE; }

bool WizardProcess::IsChecked(int control) const {
    return SendMessageW(GetDlgItem(m_window, control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::u16string WizardProcess::Text(int control) const {
    wchar_t text[1024] = {};
    GetDlgItemTextW(m_window, control, text, 1024);
    return reinterpret_cast<const char16_t*>(text);
}

std::vector<std::u16string> WizardProcess::LogLines() const {
    const HWND list = GetDlgItem(m_window, kLogList);
    std::vector<std::u16string> lines;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring line(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)), L'\0');
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()));
        lines.emplace_back(reinterpret_cast<const char16_t*>(line.c_str()));
    }
    return lines;
}

void ClickControl(HWND control) {
    RECT area {};
    GetWindowRect(control, &area);
    // Moves the real cursor to the control's centre in screen coordinates, so the click lands on
    // whatever window is on top at that point.
    SetCursorPos((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    SendPressAndRelease(MouseInput(MOUSEEVENTF_LEFTDOWN), MouseInput(MOUSEEVENTF_LEFTUP));
}

void WizardProcess::PressKey(WORD virtualKey) const {
    // Keys go to the foreground window, so the wizard is brought forward first.
    SetForegroundWindow(m_window);
    SendPressAndRelease(KeyInput(virtualKey, 0), KeyInput(virtualKey, KEYEVENTF_KEYUP));
}

// Closes as the title-bar button does; the message is posted, so the test does not wait for it to
// be handled.
void WizardProcess::CloseBox() const { PostMessageW(m_window, WM_SYSCOMMAND, SC_CLOSE, 0); }

std::optional<DWORD> WizardProcess::WaitForExit(DWORD timeoutMs) const {
    // Gives nullopt when the process has not ended within the timeout, and its exit code
    // otherwise.
    if (WaitForSingleObject(m_process.hProcess, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

// The Unix processes whose command line names program: Wine runs a Windows
// program in a Unix process that carries its path among its arguments.
std::vector<std::string> UnixProcessesOf(const std::u16string& program) {
    const std::filesystem::path path(program);
    const std::string folder = path.parent_path().filename().string();
    const std::string name = path.filename().string();
    std::vector<std::string> found;
    std::error_code failure;
    for (const auto& process : std::filesystem::directory_iterator("Z:\\proc", failure)) {
        const std::string id = process.path().filename().string();
        // Only numeric entries are processes, and the folder name and the file name must each
        // appear somewhere in the command line. If the directory cannot be read, failure is set
        // and nothing is found.
        if (id.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(process.path() / "cmdline", std::ios::binary);
        const std::string arguments((std::istreambuf_iterator<char>(in)), {});
        if (arguments.find(folder) != std::string::npos && arguments.find(name) != std::string::npos) {
            found.push_back(id);
        }
    }
    return found;
}

bool WizardProcess::Kill() const {
    const std::vector<std::string> ids = UnixProcessesOf(m_program);
    if (ids.empty()) return false;
    // Wine starts a Unix program as it starts a Windows one.
    std::wstring commandLine = L"kill -KILL";
    for (const std::string& id : ids) commandLine += L" " + std::wstring(id.begin(), id.end());
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION kill {};
    if (!CreateProcessW(L"Z:\\bin\\kill", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &kill)) {
        return false;
    }
    // Waits up to 30 seconds for kill and then up to 30 for the installer; the result is true only
    // when the installer's end was seen.
    WaitForSingleObject(kill.hProcess, 30000);
    CloseHandle(kill.hThread);
    CloseHandle(kill.hProcess);
    return WaitForExit(30000).has_value();
}

bool SaveScreenshot(HWND window, const std::u16string& path) {
    // The program paints when its thread gets round to it, and the display
    // shows it a little later: have everything painted now, wait until the
    // thread has done so, and give the display a moment.
    DWORD_PTR ignored = 0;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    Sleep(500);
    RECT area {};
    if (!GetWindowRect(window, &area)) return false;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    const bool copied = BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY) == TRUE;
    // The bitmap is taken out of the memory DC again before GetDIBits reads it.
    SelectObject(memory, previous);

    BITMAPINFOHEADER header {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;  // rows bottom up, as the file keeps them
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // Rows are padded to whole DWORDs: a width of 291 needs 873 bytes, so each row is kept in 876.
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t {3};
    std::vector<char> pixels(rowBytes * static_cast<size_t>(height));
    // GetDIBits returns the number of rows it copied, so anything short of the full height counts
    // as failure.
    const bool read = copied && GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
                                          reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS) == height;
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!read) return false;

    BITMAPFILEHEADER file {};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    return out.good();
}

std::u16string ScreenshotFolder() {
    wchar_t value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"LEXSETUP_SCREENSHOTS", value, MAX_PATH);
    // An unset variable gives 0, and a value too long for the buffer gives its needed size, at
    // least MAX_PATH; both leave screenshots off.
    if (length == 0 || length >= MAX_PATH) return u"";
    std::wstring folder = value;
    // A Unix path is reached through the Z: drive, so /tmp/shots becomes Z:/tmp/shots.
    if (folder.front() == L'/') folder = L"Z:" + folder;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return std::filesystem::path(folder).u16string();
}

std::optional<bool> SaveScreenshotAs(HWND window, const char* name) {
    const std::u16string folder = ScreenshotFolder();
    if (folder.empty()) return std::nullopt;
    // For the name finish the file is the folder plus \finish.bmp; nullopt means no folder is set,
    // and false means saving failed.
    return SaveScreenshot(window, folder + u"\\" + std::u16string(name, name + std::strlen(name)) + u".bmp");
}

}  // namespace lexsetup::testing
