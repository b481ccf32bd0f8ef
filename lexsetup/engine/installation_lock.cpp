#include "engine/installation_lock.h"

namespace lexsetup {
namespace {

const wchar_t kLockName[] = L"Global\\LexsetupDictionaryInstallation";

}  // namespace

InstallationLock::~InstallationLock() {
    Release();
    if (m_mutex != nullptr) CloseHandle(m_mutex);
}

bool InstallationLock::TryAcquire() {
    if (m_held) return true;
    if (m_mutex == nullptr) m_mutex = CreateMutexW(nullptr, FALSE, kLockName);
    // Made by another user with rights that do not let this one create it:
    // opening it to wait on is enough.
    if (m_mutex == nullptr) m_mutex = OpenMutexW(SYNCHRONIZE, FALSE, kLockName);
    if (m_mutex == nullptr) return false;
    const DWORD waited = WaitForSingleObject(m_mutex, 0);
    m_held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    return m_held;
}

void InstallationLock::Release() {
    if (m_held) ReleaseMutex(m_mutex);
    m_held = false;
}

}  // namespace lexsetup
