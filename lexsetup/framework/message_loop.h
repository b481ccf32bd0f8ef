// The main thread's message loop: message filters see every message before it
// is dispatched, idle handlers run whenever the queue has run dry.
#pragma once

#include <windows.h>

#include <vector>

namespace lexsetup {

class CMessageFilter {
public:
    // True when the message has been handled and must not be dispatched.
    virtual BOOL PreTranslateMessage(MSG* msg) = 0;

protected:
    ~CMessageFilter() = default;
};

class CIdleHandler {
public:
    // True asks for another idle call before the next message is fetched.
    virtual BOOL OnIdle() = 0;

protected:
    ~CIdleHandler() = default;
};

class CMessageLoop {
public:
    // Each handler is held once; adding one that is already there does nothing.
    void AddMessageFilter(CMessageFilter* filter);
    void RemoveMessageFilter(CMessageFilter* filter);
    void AddIdleHandler(CIdleHandler* handler);
    void RemoveIdleHandler(CIdleHandler* handler);

    // Fetches and dispatches the thread's messages until WM_QUIT and returns
    // its wParam.
    int Run();

private:
    BOOL PreTranslateMessage(MSG* msg);
    BOOL OnIdle();

    std::vector<CMessageFilter*> m_filters;
    std::vector<CIdleHandler*> m_idleHandlers;
};

}  // namespace lexsetup
