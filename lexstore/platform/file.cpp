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

bool File::ReadAt(uint64_t offset, void* buffer, uint64_t length) {
    uint64_t reached = 0;
    if (!Seek(offset, &reached) || reached != offset) return false;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        const uint32_t piece = length > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(length);
        uint32_t got = 0;
        if (!Read(bytes, piece, &got) || got != piece) return false;
        bytes += piece;
        length -= piece;
    }
    return true;
}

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
