/*
 * Supplies the Windows pieces of the platform layer: one shared clock over the system tick count
 * and thread sleep, the platform id from the version query, and the default locale id.
 */
#include "platform/platform.h"

#include <windows.h>

namespace lexstore::platform {

namespace {

class Win32Clock final : public Clock {
public:
    uint32_t TickCount() override { return GetTickCount(); }
    void Sleep(uint32_t milliseconds) override { ::Sleep(milliseconds); }
};

}  // namespace

Clock& SystemClock() {
    static Win32Clock clock;
    return clock;
}

// Large pages on Windows need the lock-pages privilege, which users lack.
void AdviseLargePages(void*, size_t) {}

uint32_t PlatformFamily() {
    OSVERSIONINFOW info {};
    info.dwOSVersionInfoSize = sizeof info;  // 276 bytes
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // A failed version query gives 0xFFFFFFFF rather than a platform id.
    if (!GetVersionExW(&info)) return 0xFFFFFFFFu;
#pragma GCC diagnostic pop
    return info.dwPlatformId;
}

uint32_t SystemDefaultLocale() { return GetSystemDefaultLCID(); }

}  // namespace lexstore::platform
