#include "platform/platform.h"

#include <sys/mman.h>
#include <unicode/uloc.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

namespace lexstore::platform {

// The pages wholly inside the table; those at its ends are shared with
// whatever lies beside it.
void AdviseLargePages(void* data, size_t size) {
    constexpr uintptr_t kLargePage = uintptr_t {1} << 21;
    const auto begin = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kLargePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

namespace {

class PosixClock final : public Clock {
public:
    uint32_t TickCount() override {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u +
                            static_cast<uint64_t>(now.tv_nsec) / 1000000u;
        return static_cast<uint32_t>(ms);
    }
    void Sleep(uint32_t milliseconds) override {
        timespec delay {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
        while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
        }
    }
};

}  // namespace

Clock& SystemClock() {
    static PosixClock clock;
    return clock;
}

// Linux stands in for the NT family, so both engines take the same paths as
// on current Windows.
uint32_t PlatformFamily() { return kPlatformNT; }

uint32_t SystemDefaultLocale() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        value = std::getenv(name);
        if (value != nullptr && *value != '\0') break;
        value = nullptr;
    }
    if (value == nullptr) return kLocaleEnglishUS;
    // "ll_CC.codeset@modifier": only language and country name a locale.
    std::string name(value);
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return kLocaleEnglishUS;
    const uint32_t lcid = uloc_getLCID(name.c_str());
    return lcid != 0 ? lcid : kLocaleEnglishUS;
}

}  // namespace lexstore::platform
