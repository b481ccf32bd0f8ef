// The file operations of the operating system behind File, as one
// replaceable object: tests put a double in its place that fails the n-th
// write or sync, or loses what was not synced at a simulated crash.
#pragma once

#include <cstdint>

namespace lexstore::platform {

// ReadAppend: read anywhere, write only through Append.
enum class FileAccess { Read, ReadWrite, ReadAppend };
// What others may do with the file while it is open (Windows enforces it).
enum class FileShare { Read, ReadWrite };
// CreateNew fails when anything lies at the path already, so a name it
// gets is the caller's alone.
enum class FileCreation { OpenExisting, OpenOrCreate, CreateNew };
// Shared locks of a range exclude an exclusive one but not each other.
enum class LockMode { Exclusive, Shared };

class FileSystem {
public:
    using Handle = intptr_t;
    static constexpr Handle kNoHandle = -1;

    virtual ~FileSystem() = default;

    // kNoHandle when the file cannot be opened or is a directory.
    virtual Handle Open(const char16_t* path, FileAccess access, FileShare share, FileCreation creation) = 0;
    virtual bool Size(Handle file, uint64_t* size) = 0;
    virtual bool Seek(Handle file, uint64_t offset, uint64_t* reached) = 0;
    virtual bool SeekEnd(Handle file, uint64_t* end) = 0;
    virtual bool Read(Handle file, void* buffer, uint32_t length, uint32_t* got) = 0;
    // Up to length bytes at offset, fewer only at the end of the file; the
    // position afterwards is unspecified. Systems that read at an offset in
    // one call do so; the rest seek and read.
    virtual bool ReadAt(Handle file, uint64_t offset, void* buffer, uint32_t length, uint32_t* got);
    virtual bool Write(Handle file, const void* data, uint32_t length, uint32_t* written) = 0;
    // Writes all of data at the end of a file opened with ReadAppend;
    // offset receives where it begins. Where AppendsAtomically() holds,
    // finding the end and writing there are one step for every handle of
    // the file, in any process; elsewhere callers keep other writers out
    // while they append. The default seeks to the end and writes.
    virtual bool Append(Handle file, const void* data, uint32_t length, uint64_t* offset);
    virtual bool AppendsAtomically() const { return false; }
    virtual bool Truncate(Handle file) = 0;
    virtual bool Sync(Handle file) = 0;
    // A lock on a byte range, which may lie past the file's end; false at
    // once when another handle holds any of it in a way that excludes mode.
    // Locks exclude other handles of the same process as well as other
    // processes. A shared lock needs only read access to the file.
    virtual bool TryLock(Handle file, uint64_t offset, uint64_t length, LockMode mode) = 0;
    virtual void Unlock(Handle file, uint64_t offset, uint64_t length) = 0;
    virtual void Close(Handle file) = 0;
    // True when the file is gone (or was never there).
    virtual bool Remove(const char16_t* path) = 0;
    // Makes the creation and removal of entries in the folder that holds
    // path durable, where the system needs that asked for.
    virtual bool SyncDirectoryOf(const char16_t* path) = 0;
};

// The operating system's own.
FileSystem& SystemFiles();
// The one files opened from now on use.
FileSystem& CurrentFiles();
// For tests: files opened from now on go through files; null restores the
// system's. Files already open keep the one they were opened with.
void UseFiles(FileSystem* files);

}  // namespace lexstore::platform
