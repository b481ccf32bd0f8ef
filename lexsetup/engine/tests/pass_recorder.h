// A small window of the test's own that receives the installation pass's
// messages, records them and answers them as the wizard would, or as told.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace lexsetup::testing {

class PassRecorder {
public:
    PassRecorder();
    ~PassRecorder();
    PassRecorder(const PassRecorder&) = delete;
    PassRecorder& operator=(const PassRecorder&) = delete;

    HWND Window() const { return m_window; }
    // Replies to WM_ENTRY_FAILED and WM_PACKAGE_UNREADABLE (1: go on).
    void ReplyToFailures(LRESULT reply) { m_failureReply = reply; }

    // The messages so far, one text each: "start", "finished", "block",
    // "started NAME ACTION", "succeeded NAME ACTION", "failed NAME ACTION",
    // "unreadable PATH"; a run of n blocks reads "block*n".
    std::string Sequence() const;
    void Clear() { m_messages.clear(); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Record(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    LRESULT m_failureReply = 1;
    std::vector<std::string> m_messages;
};

// Text as the recorder writes it: UTF-16 narrowed unit by unit (the tests
// use ASCII names).
std::string Narrow(const std::u16string& text);

}  // namespace lexsetup::testing
