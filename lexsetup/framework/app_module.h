// The application module: the program's instance handle and, under a lock,
// the message loop of each thread that runs one.
#pragma once

#include "framework/message_loop.h"

#include <windows.h>

#include <map>

namespace lexsetup {

class CAppModule {
public:
    CAppModule();
    ~CAppModule();
    CAppModule(const CAppModule&) = delete;
    CAppModule& operator=(const CAppModule&) = delete;

    void Init(HINSTANCE instance) { m_instance = instance; }
    // Forgets every loop; the module can be initialised again.
    void Term();

    // Where dialog templates, icons and strings are loaded from.
    HINSTANCE GetResourceInstance() const { return m_instance; }

    // The calling thread's loop; false when the thread already has one.
    bool AddMessageLoop(CMessageLoop* loop);
    // Removes the calling thread's loop; false when it had none.
    bool RemoveMessageLoop();
    // The loop of a thread (the calling one by default), or null.
    CMessageLoop* GetMessageLoop(DWORD threadId = GetCurrentThreadId());

private:
    class Lock;

    HINSTANCE m_instance = nullptr;
    CRITICAL_SECTION m_lock;
    std::map<DWORD, CMessageLoop*> m_loops;
};

}  // namespace lexsetup
