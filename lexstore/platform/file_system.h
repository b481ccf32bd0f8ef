// The file operations of the operating system behind File, as one
// replaceable object: an engine is given one when it is made (environment.h),
// and tests give it a double that fails the n-th write or sync, or loses
// what was not synced at a simulated crash.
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

// The operating system's own; it holds no state of its own and may be used
// from any thread.
FileSystem& SystemFiles();

// Passes every call on to another file system: doubles derive from it and
// override only the calls they change. The target must outlive it.
class FileSystemWrapper : public FileSystem {
public:
    explicit FileSystemWrapper(FileSystem& target = SystemFiles()) : m_target(target) {}
    FileSystemWrapper(const FileSystemWrapper&) = delete;
    FileSystemWrapper& operator=(const FileSystemWrapper&) = delete;

    FileSystem& Target() const { return m_target; }

    Handle Open(const char16_t* path, FileAccess access, FileShare share, FileCreation creation) override {
        return m_target.Open(path, access, share, creation);
    }
    bool Size(Handle file, uint64_t* size) override { return m_target.Size(file, size); }
    bool Seek(Handle file, uint64_t offset, uint64_t* reached) override { return m_target.Seek(file, offset, reached); }
    bool SeekEnd(Handle file, uint64_t* end) override { return m_target.SeekEnd(file, end); }
    bool Read(Handle file, void* buffer, uint32_t length, uint32_t* got) override {
        return m_target.Read(file, buffer, length, got);
    }
    bool ReadAt(Handle file, uint64_t offset, void* buffer, uint32_t length, uint32_t* got) override {
        return m_target.ReadAt(file, offset, buffer, length, got);
    }
    bool Write(Handle file, const void* data, uint32_t length, uint32_t* written) override {
        return m_target.Write(file, data, length, written);
    }
    bool Append(Handle file, const void* data, uint32_t length, uint64_t* offset) override {
        return m_target.Append(file, data, length, offset);
    }
    bool AppendsAtomically() const override { return m_target.AppendsAtomically(); }
    bool Truncate(Handle file) override { return m_target.Truncate(file); }
    bool Sync(Handle file) override { return m_target.Sync(file); }
    bool TryLock(Handle file, uint64_t offset, uint64_t length, LockMode mode) override {
        return m_target.TryLock(file, offset, length, mode);
    }
    void Unlock(Handle file, uint64_t offset, uint64_t length) override { m_target.Unlock(file, offset, length); }
    void Close(Handle file) override { m_target.Close(file); }
    bool Remove(const char16_t* path) override { return m_target.Remove(path); }
    bool SyncDirectoryOf(const char16_t* path) override { return m_target.SyncDirectoryOf(path); }

private:
    FileSystem& m_target;
};

}  // namespace lexstore::platform
