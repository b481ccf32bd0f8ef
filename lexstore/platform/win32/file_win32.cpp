#include "platform.h"

#include <windows.h>

namespace lexstore::platform {
namespace {

HANDLE AsHandle(intptr_t value) { return reinterpret_cast<HANDLE>(value); }
const wchar_t* AsWide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

}  // namespace

bool File::Open(const char16_t* path, FileAccess access, FileShare share, FileCreation creation) {
    Close();
    if (path == nullptr || *path == u'\0') return false;
    const DWORD rights = access == FileAccess::ReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD disposition = creation == FileCreation::OpenOrCreate ? OPEN_ALWAYS : OPEN_EXISTING;
    const DWORD sharing =
        share == FileShare::ReadWrite ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
    HANDLE handle = CreateFileW(AsWide(path), rights, sharing, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    m_handle = reinterpret_cast<intptr_t>(handle);
    return true;
}

bool File::IsOpen() const { return m_handle != -1; }

bool File::Size(uint64_t* size) const {
    LARGE_INTEGER value;
    if (!IsOpen() || !GetFileSizeEx(AsHandle(m_handle), &value)) return false;
    *size = static_cast<uint64_t>(value.QuadPart);
    return true;
}

bool File::Seek(uint64_t offset, uint64_t* reached) {
    LARGE_INTEGER distance, at;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    if (!IsOpen() || !SetFilePointerEx(AsHandle(m_handle), distance, &at, FILE_BEGIN)) return false;
    if (reached != nullptr) *reached = static_cast<uint64_t>(at.QuadPart);
    return true;
}

bool File::SeekEnd(uint64_t* end) {
    LARGE_INTEGER distance, at;
    distance.QuadPart = 0;
    if (!IsOpen() || !SetFilePointerEx(AsHandle(m_handle), distance, &at, FILE_END)) return false;
    *end = static_cast<uint64_t>(at.QuadPart);
    return true;
}

bool File::Read(void* buffer, uint32_t length, uint32_t* got) {
    DWORD done = 0;
    if (!IsOpen() || !ReadFile(AsHandle(m_handle), buffer, length, &done, nullptr)) return false;
    if (got != nullptr) *got = done;
    return true;
}

bool File::Write(const void* data, uint32_t length, uint32_t* written) {
    DWORD done = 0;
    const bool ok = IsOpen() && detail::WriteAllowed() && WriteFile(AsHandle(m_handle), data, length, &done, nullptr);
    if (written != nullptr) *written = done;
    return ok && done == length;
}

bool File::Truncate() { return IsOpen() && detail::WriteAllowed() && SetEndOfFile(AsHandle(m_handle)); }

bool File::Sync() { return IsOpen() && FlushFileBuffers(AsHandle(m_handle)); }

void File::Close() {
    if (IsOpen()) {
        CloseHandle(AsHandle(m_handle));
        m_handle = -1;
    }
}

bool RemoveFile(const char16_t* path) {
    if (path == nullptr) return false;
    return ::DeleteFileW(AsWide(path)) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

PathAttributes QueryPathAttributes(const char16_t* path) {
    PathAttributes attributes;
    if (path == nullptr) return attributes;
    const DWORD value = GetFileAttributesW(AsWide(path));
    if (value == INVALID_FILE_ATTRIBUTES) return attributes;
    attributes.exists = true;
    attributes.directory = (value & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return attributes;
}

}  // namespace lexstore::platform
