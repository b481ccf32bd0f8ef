#include "entry_files.h"

#include "win32_text.h"

namespace lexsetup {

SystemEntryFiles::~SystemEntryFiles() { Release(); }

int SystemEntryFiles::ReadBlock(PackageReader& reader, int32_t index, void* buffer, uint32_t* size) {
    return reader.ReadBlock(index, buffer, size);
}

bool SystemEntryFiles::CreateTarget(const std::u16string& path) {
    Release();
    m_target = CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return m_target != INVALID_HANDLE_VALUE;
}

bool SystemEntryFiles::WriteTarget(const void* data, uint32_t size) {
    if (m_target == INVALID_HANDLE_VALUE) return false;
    if (size == 0) return true;
    DWORD written = 0;
    return WriteFile(m_target, data, size, &written, nullptr) && written == size;
}

bool SystemEntryFiles::CloseTarget() { return Release(); }

bool SystemEntryFiles::Release() {
    if (m_target == INVALID_HANDLE_VALUE) return true;
    const bool closed = CloseHandle(m_target) != FALSE;
    m_target = INVALID_HANDLE_VALUE;
    return closed;
}

}  // namespace lexsetup
