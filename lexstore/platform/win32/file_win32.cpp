/*
 * Implements FileSystem on the Win32 file API: CreateFileW handles travel as FileSystem::Handle
 * values and AsHandle turns them back, while positioned reads and range locks take their offset
 * through an OVERLAPPED built by RangeStart. SystemFiles returns one Win32Files instance, and
 * QueryPathAttributes answers existence and folder questions from GetFileAttributesW.
 */
#include "platform/platform.h"

#include <windows.h>

namespace lexstore::platform {
namespace {

HANDLE AsHandle(FileSystem::Handle value) { return reinterpret_cast<HANDLE>(value); }
// The cast relies on wchar_t being 16 bits on Windows, the same width as char16_t.
const wchar_t* AsWide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// Splits a 64-bit offset into the two 32-bit halves OVERLAPPED holds, so 2^32+5 becomes Offset 5
// and OffsetHigh 1.
OVERLAPPED RangeStart(uint64_t offset) {
    OVERLAPPED at {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

class Win32Files final : public FileSystem {
public:
    Handle Open(const char16_t* path, FileAccess access, FileShare share, FileCreation creation) override {
        // ReadAppend opens for writing as well: appends seek to the end and
        // write, with the caller keeping other writers out.
        const DWORD rights = access == FileAccess::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        // Any creation value other than OpenOrCreate and CreateNew opens only an existing file.
        const DWORD disposition = creation == FileCreation::OpenOrCreate ? OPEN_ALWAYS
                                  : creation == FileCreation::CreateNew  ? CREATE_NEW
                                                                         : OPEN_EXISTING;
        // Any share value other than ReadWrite lets other handles read but not write.
        const DWORD sharing = share == FileShare::ReadWrite ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
        HANDLE handle =
            CreateFileW(AsWide(path), rights, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return kNoHandle;
        return reinterpret_cast<Handle>(handle);
    }

    bool Size(Handle file, uint64_t* size) override {
        LARGE_INTEGER value;
        if (!GetFileSizeEx(AsHandle(file), &value)) return false;
        *size = static_cast<uint64_t>(value.QuadPart);
        return true;
    }

    bool Seek(Handle file, uint64_t offset, uint64_t* reached) override {
        LARGE_INTEGER distance, at;
        distance.QuadPart = static_cast<LONGLONG>(offset);
        if (!SetFilePointerEx(AsHandle(file), distance, &at, FILE_BEGIN)) return false;
        *reached = static_cast<uint64_t>(at.QuadPart);
        return true;
    }

    bool SeekEnd(Handle file, uint64_t* end) override {
        LARGE_INTEGER distance, at;
        distance.QuadPart = 0;
        if (!SetFilePointerEx(AsHandle(file), distance, &at, FILE_END)) return false;
        *end = static_cast<uint64_t>(at.QuadPart);
        return true;
    }

    bool Read(Handle file, void* buffer, uint32_t length, uint32_t* got) override {
        DWORD done = 0;
        // ReadFile succeeds with fewer bytes than asked at the file's end, so a short read reaches
        // the caller as success with a smaller got.
        if (!ReadFile(AsHandle(file), buffer, length, &done, nullptr)) return false;
        *got = done;
        return true;
    }

    // A synchronous handle reads at the offset given and moves there.
    bool ReadAt(Handle file, uint64_t offset, void* buffer, uint32_t length, uint32_t* got) override {
        OVERLAPPED at = RangeStart(offset);
        DWORD done = 0;
        if (!ReadFile(AsHandle(file), buffer, length, &done, &at)) {
            // Only ERROR_HANDLE_EOF is turned into success with zero bytes; every other error
            // fails.
            if (GetLastError() != ERROR_HANDLE_EOF) return false;
            done = 0;
        }
        *got = done;
        return true;
    }

    bool Write(Handle file, const void* data, uint32_t length, uint32_t* written) override {
        DWORD done = 0;
        const bool ok = WriteFile(AsHandle(file), data, length, &done, nullptr);
        *written = done;
        // A partial write fails, although written still reports the bytes that did go out.
        return ok && done == length;
    }

    bool Truncate(Handle file) override { return SetEndOfFile(AsHandle(file)); }

    bool Sync(Handle file) override { return FlushFileBuffers(AsHandle(file)); }

    // Windows allows locking a range past the file's end; locks are held
    // per handle, so they exclude other handles of this process as well.
    bool TryLock(Handle file, uint64_t offset, uint64_t length, LockMode mode) override {
        OVERLAPPED at = RangeStart(offset);
        const DWORD exclusive = mode == LockMode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
        // LOCKFILE_FAIL_IMMEDIATELY makes this a single attempt that returns false when the range
        // is held, and the length is split into halves the same way RangeStart splits the offset.
        return LockFileEx(AsHandle(file), exclusive | LOCKFILE_FAIL_IMMEDIATELY, 0,
                          static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &at);
    }

    void Unlock(Handle file, uint64_t offset, uint64_t length) override {
        OVERLAPPED at = RangeStart(offset);
        UnlockFileEx(AsHandle(file), 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &at);
    }

    void Close(Handle file) override { CloseHandle(AsHandle(file)); }

    bool Remove(const char16_t* path) override {
        // A file that is already missing counts as removed, so removing it twice succeeds.
        return ::DeleteFileW(AsWide(path)) || GetLastError() == ERROR_FILE_NOT_FOUND;
    }

    // NTFS journals its directory changes: nothing to ask for.
    bool SyncDirectoryOf(const char16_t*) override { return true; }
};

}  // namespace

FileSystem& SystemFiles() {
    // A function-local static is built once, on the first call, and shared by every caller.
    static Win32Files files;
    return files;
}

PathAttributes QueryPathAttributes(const char16_t* path) {
    PathAttributes attributes;
    // A null path, or any failure from GetFileAttributesW such as a missing path, returns the
    // attributes as default-constructed.
    if (path == nullptr) return attributes;
    const DWORD value = GetFileAttributesW(AsWide(path));
    if (value == INVALID_FILE_ATTRIBUTES) return attributes;
    attributes.exists = true;
    attributes.directory = (value & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return attributes;
}

}  // namespace lexstore::platform
