/*
 * Replaces files by renaming a flushed temporary over them. ReplaceContent writes and flushes the
 * temporary, and ReplaceWith renames it, clearing a read-only attribute first; when the target is
 * held open, it stops the host's service and tries once more.
 */
#include "engine/file_replacement.h"

#include "engine/host_process.h"
#include "engine/win32_text.h"
#include "platform/platform.h"

namespace lexsetup {
namespace {

bool ReplaceOnce(EntryFiles& files, const std::u16string& temporary, const std::u16string& target) {
    // Windows refuses to replace a read-only file.
    const DWORD attributes = GetFileAttributesW(Wide(target));
    const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && !files.SetAttributes(target, attributes & ~DWORD {FILE_ATTRIBUTE_READONLY})) return false;
    if (files.Rename(temporary, target)) return true;
    // The attribute comes back only after a failed rename; a failure to restore it goes
    // unreported.
    if (readOnly) files.SetAttributes(target, attributes);
    return false;
}

}  // namespace

std::u16string TemporaryPathOf(const std::u16string& path) { return path + u"._gin_new_"; }

std::u16string BackupPathOf(const std::u16string& path) { return path + u"._gin_hh_"; }

bool IsHeldOpen(const std::u16string& path) {
    // Replacing a file needs it opened for deletion, which every program that
    // has it open must allow.
    HANDLE file = CreateFileW(Wide(path), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    // Only a sharing violation counts as held; a missing file or refused access counts as not
    // held.
    if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
}

bool FreeFromHostService(const std::u16string& path) {
    // The service is stopped only when the file is held, and the file is checked again afterwards.
    return !IsHeldOpen(path) || (StopHostService() && !IsHeldOpen(path));
}

bool ReplaceWith(EntryFiles& files, const std::u16string& temporary, const std::u16string& target) {
    if (ReplaceOnce(files, temporary, target)) return true;
    // A rename that failed for another reason is not retried.
    return IsHeldOpen(target) && FreeFromHostService(target) && ReplaceOnce(files, temporary, target);
}

bool ReplaceContent(EntryFiles& files, const std::u16string& path, const std::string& bytes) {
    const std::u16string temporary = TemporaryPathOf(path);
    if (!files.CreateTarget(temporary)) return false;
    // Flushed before the close, so the rename never gives the name unwritten content.
    const bool written = files.WriteTarget(bytes.data(), static_cast<uint32_t>(bytes.size())) && files.FlushTarget();
    const bool closed = files.CloseTarget();
    if (written && closed && ReplaceWith(files, temporary, path)) return true;
    files.Remove(temporary);
    return false;
}

bool ReadWholeFile(const std::u16string& path, std::string& bytes) {
    using namespace lexstore::platform;
    File file {Environment {}};
    uint64_t size = 0;
    if (!file.Open(path.c_str(), FileAccess::Read, FileShare::ReadWrite, FileCreation::OpenExisting) ||
        !file.Size(&size) || size > UINT32_MAX) {
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    // An empty file skips the read and leaves bytes empty.
    return size == 0 || file.ReadAt(0, bytes.data(), size);
}

}  // namespace lexsetup
