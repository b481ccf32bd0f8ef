// What the file class does the same way on every system.
#include "platform.h"

namespace lexstore::platform {
namespace {

uint32_t g_writesBeforeFailure = 0;  // 0: no failure planned
bool g_failing = false;

}  // namespace

void InjectWriteFailure(uint32_t nth) {
    g_writesBeforeFailure = nth;
    g_failing = false;
}

bool detail::WriteAllowed() {
    if (g_failing) return false;
    if (g_writesBeforeFailure == 0) return true;
    if (--g_writesBeforeFailure == 0) {
        g_failing = true;
        return false;
    }
    return true;
}

File::~File() { Close(); }

File::File(File&& other) noexcept : m_handle(other.m_handle) { other.m_handle = -1; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        m_handle = other.m_handle;
        other.m_handle = -1;
    }
    return *this;
}

}  // namespace lexstore::platform
