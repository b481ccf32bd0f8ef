// One installation at a time on the whole machine, whichever folder each
// installer was started from: a named mutex in the Global\ namespace, seen
// by every session. The wizard holds it from the preparation to the end of
// its finish, so no two passes ever write the host's files together.
#pragma once

#include <windows.h>

namespace lexsetup {

class InstallationLock {
public:
    InstallationLock() = default;
    ~InstallationLock();  // lets go
    InstallationLock(const InstallationLock&) = delete;
    InstallationLock& operator=(const InstallationLock&) = delete;

    // Takes the lock unless another installer holds it, without waiting;
    // true when this object holds it. A lock whose holder was killed is
    // free.
    bool TryAcquire();
    void Release();

private:
    HANDLE m_mutex = nullptr;
    bool m_held = false;
};

}  // namespace lexsetup
