/*
 * Implements EntryFiles on the Win32 file functions with one write handle, m_target. CreateTarget
 * or OpenTarget opens it, WriteTarget and FlushTarget use it, and CloseTarget or the destructor
 * releases it.
 */
#include "engine/entry_files.h"

#include "engine/win32_text.h"

namespace lexsetup {

SystemEntryFiles::~SystemEntryFiles() { Release(); }

int SystemEntryFiles::ReadBlock(PackageReader& reader, int32_t index, void* buffer, uint32_t* size) {
    return reader.ReadBlock(index, buffer, size);
}

bool SystemEntryFiles::Open(const std::u16string& path, DWORD disposition) {
    // Opening a new target first closes any one still open, so at most one handle exists.
    Release();
    m_target = CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return m_target != INVALID_HANDLE_VALUE;
}

bool SystemEntryFiles::CreateTarget(const std::u16string& path) { return Open(path, CREATE_ALWAYS); }

bool SystemEntryFiles::OpenTarget(const std::u16string& path) { return Open(path, OPEN_EXISTING); }

bool SystemEntryFiles::WriteTarget(const void* data, uint32_t size) {
    if (m_target == INVALID_HANDLE_VALUE) return false;
    // An empty write succeeds without calling WriteFile, as long as a target is open.
    if (size == 0) return true;
    DWORD written = 0;
    // A short write counts as a failure.
    return WriteFile(m_target, data, size, &written, nullptr) && written == size;
}

bool SystemEntryFiles::FlushTarget() { return m_target != INVALID_HANDLE_VALUE && FlushFileBuffers(m_target); }

bool SystemEntryFiles::CloseTarget() { return Release(); }

bool SystemEntryFiles::Rename(const std::u16string& from, const std::u16string& to) {
    // Write-through makes the call return only once the rename is on the disk.
    return MoveFileExW(Wide(from), Wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool SystemEntryFiles::Remove(const std::u16string& path) {
    if (DeleteFileW(Wide(path))) return true;
    const DWORD error = GetLastError();
    // A file that is already gone counts as removed.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool SystemEntryFiles::SetAttributes(const std::u16string& path, uint32_t attributes) {
    return SetFileAttributesW(Wide(path), attributes) != FALSE;
}

bool SystemEntryFiles::WriteIniValue(const std::u16string& file, const std::u16string& section, const wchar_t* key,
                                     const wchar_t* value) {
    return WritePrivateProfileStringW(Wide(section), key, value, Wide(file)) != FALSE;
}

bool SystemEntryFiles::Release() {
    // Closing with nothing open returns true, so CloseTarget after a failed open reports no error.
    if (m_target == INVALID_HANDLE_VALUE) return true;
    const bool closed = CloseHandle(m_target) != FALSE;
    m_target = INVALID_HANDLE_VALUE;
    return closed;
}

}  // namespace lexsetup
