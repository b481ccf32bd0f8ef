/*
 * Keeps a map from thread id to that thread's message loop. Every accessor holds the critical
 * section through the scoped Lock, so several threads can add, remove and look up loops at the
 * same time.
 */
#include "framework/app_module.h"

namespace lexsetup {

class CAppModule::Lock {
public:
    // The section is left in the destructor, on every return path. Because Lock cannot be copied,
    // it is never left twice.
    explicit Lock(CRITICAL_SECTION& section) : m_section(section) { EnterCriticalSection(&m_section); }
    ~Lock() { LeaveCriticalSection(&m_section); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION& m_section;
};

CAppModule::CAppModule() { InitializeCriticalSection(&m_lock); }

CAppModule::~CAppModule() { DeleteCriticalSection(&m_lock); }

void CAppModule::Term() {
    Lock lock(m_lock);
    m_loops.clear();
    m_instance = nullptr;
}

bool CAppModule::AddMessageLoop(CMessageLoop* loop) {
    Lock lock(m_lock);
    // emplace does not overwrite an existing key, so a second loop for the same thread is refused
    // and the first one stays.
    return m_loops.emplace(GetCurrentThreadId(), loop).second;
}

bool CAppModule::RemoveMessageLoop() {
    Lock lock(m_lock);
    return m_loops.erase(GetCurrentThreadId()) == 1;
}

CMessageLoop* CAppModule::GetMessageLoop(DWORD threadId) {
    Lock lock(m_lock);
    const auto found = m_loops.find(threadId);
    return found == m_loops.end() ? nullptr : found->second;
}

}  // namespace lexsetup
