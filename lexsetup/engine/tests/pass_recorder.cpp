/*
 * Creates a message-only window whose procedure hands the installation pass's messages to the
 * PassRecorder kept in the window's user data. Record turns each message into one line of text and
 * sends back 1, or the chosen failure reply for failed entries and unreadable packages. Sequence
 * joins those lines with commas and collapses each run of "block" into one item.
 */
#include "engine/tests/pass_recorder.h"

#include "engine/install_messages.h"

#include <stdexcept>

namespace lexsetup::testing {
namespace {

const wchar_t kClassName[] = L"LexsetupPassRecorder";

// wParam carries a pointer to a null-terminated UTF-16 name, which is turned into a u16string for
// Narrow; a null pointer reads "(null)".
std::string TextOf(WPARAM wParam) {
    const auto* text = reinterpret_cast<const char16_t*>(wParam);
    return text == nullptr ? "(null)" : Narrow(text);
}

}  // namespace

// Each UTF-16 unit is converted to one char on its own, so only units below 128 come through
// unchanged.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

PassRecorder::PassRecorder() {
    // The function-local static registers the class only on the first construction in the process.
    // If that registration fails, the value stays 0, so every later constructor skips creation and
    // throws.
    static const ATOM registered = [] {
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        return RegisterClassW(&windowClass);
    }();
    // A message-only window: it needs no display.
    if (registered != 0) {
        m_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                   nullptr);
    }
    // Covers both a failed class registration and a failed window creation.
    if (m_window == nullptr) throw std::runtime_error("cannot create the recording window");
    // Until this line the user data is 0, so any message sent during creation gets default
    // processing.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

PassRecorder::~PassRecorder() { DestroyWindow(m_window); }

LRESULT CALLBACK PassRecorder::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* recorder = reinterpret_cast<PassRecorder*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Only messages numbered from WM_INSTALL_START to WM_PACKAGE_UNREADABLE reach Record, and only
    // once a recorder is attached.
    if (recorder != nullptr && message >= WM_INSTALL_START && message <= WM_PACKAGE_UNREADABLE) {
        return recorder->Record(message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT PassRecorder::Record(UINT message, WPARAM wParam, LPARAM lParam) {
    // lParam is written as a decimal number after a space; for example, 2 gives " 2".
    const std::string action = " " + std::to_string(lParam);
    switch (message) {
    case WM_INSTALL_START:
        m_messages.push_back("start");
        return 1;
    case WM_INSTALL_FINISHED:
        m_messages.push_back("finished");
        return 1;
    case WM_ENTRY_BLOCK:
        m_messages.push_back("block");
        return 1;
    case WM_ENTRY_STARTED:
        m_messages.push_back("started " + TextOf(wParam) + action);
        return 1;
    case WM_ENTRY_SUCCEEDED:
        m_messages.push_back("succeeded " + TextOf(wParam) + action);
        return 1;
    case WM_ENTRY_FAILED:
        m_messages.push_back("failed " + TextOf(wParam) + action);
        // The reply tells the pass whether to go on; it is 1 unless ReplyToFailures has changed
        // it.
        return m_failureReply;
    case WM_PACKAGE_UNREADABLE:
        // The action is left out when lParam is 0.
        m_messages.push_back("unreadable " + TextOf(wParam) + (lParam == 0 ? "" : action));
        return m_failureReply;
    default:
        return 0;
    }
}

// For example, start, block, block, block, finished reads "start, block*3, finished", while a
// single block stays "block".
std::string PassRecorder::Sequence() const {
    std::string sequence;
    for (size_t i = 0; i < m_messages.size();) {
        size_t run = 1;
        if (m_messages[i] == "block") {
            while (i + run < m_messages.size() && m_messages[i + run] == "block") ++run;
        }
        if (!sequence.empty()) sequence += ", ";
        sequence += run > 1 ? "block*" + std::to_string(run) : m_messages[i];
        // Skips the whole run of blocks that was just written.
        i += run;
    }
    return sequence;
}

}  // namespace lexsetup::testing
