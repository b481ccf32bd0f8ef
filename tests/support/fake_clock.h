// A clock that moves only when told to, or by exactly as long as it is
// asked to sleep: waits for a lock that nobody lets go end at once, and the
// cache's ages are whatever a test sets.
#pragma once

#include "platform/environment.h"

#include <cstdint>

namespace lexstore::testing {

class FakeClock final : public platform::Clock {
public:
    void Set(uint32_t now) { m_now = now; }
    uint32_t TickCount() override { return m_now; }
    void Sleep(uint32_t milliseconds) override { m_now += milliseconds; }

private:
    uint32_t m_now = 0;
};

}  // namespace lexstore::testing
