// What the file class does the same way on every system.
#include "platform.h"

namespace lexstore::platform {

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
