// A double of the file seam that passes every call on to the system's files
// and is in place for the files opened while it lives. Doubles that change
// one or two calls derive from it.
#pragma once

#include "file_system.h"

#include <cstdint>

namespace lexstore::testing {

class ForwardingFiles : public platform::FileSystem {
public:
    ForwardingFiles() { platform::UseFiles(this); }
    ~ForwardingFiles() override { platform::UseFiles(nullptr); }
    ForwardingFiles(const ForwardingFiles&) = delete;
    ForwardingFiles& operator=(const ForwardingFiles&) = delete;

    Handle Open(const char16_t* path, platform::FileAccess access, platform::FileShare share,
                platform::FileCreation creation) override {
        return m_real.Open(path, access, share, creation);
    }
    bool Size(Handle file, uint64_t* size) override { return m_real.Size(file, size); }
    bool Seek(Handle file, uint64_t offset, uint64_t* reached) override {
        return m_real.Seek(file, offset, reached);
    }
    bool SeekEnd(Handle file, uint64_t* end) override { return m_real.SeekEnd(file, end); }
    bool Read(Handle file, void* buffer, uint32_t length, uint32_t* got) override {
        return m_real.Read(file, buffer, length, got);
    }
    bool ReadAt(Handle file, uint64_t offset, void* buffer, uint32_t length, uint32_t* got) override {
        return m_real.ReadAt(file, offset, buffer, length, got);
    }
    bool Write(Handle file, const void* data, uint32_t length, uint32_t* written) override {
        return m_real.Write(file, data, length, written);
    }
    bool Append(Handle file, const void* data, uint32_t length, uint64_t* offset) override {
        return m_real.Append(file, data, length, offset);
    }
    bool AppendsAtomically() const override { return m_real.AppendsAtomically(); }
    bool Truncate(Handle file) override { return m_real.Truncate(file); }
    bool Sync(Handle file) override { return m_real.Sync(file); }
    bool TryLock(Handle file, uint64_t offset, uint64_t length, platform::LockMode mode) override {
        return m_real.TryLock(file, offset, length, mode);
    }
    void Unlock(Handle file, uint64_t offset, uint64_t length) override { m_real.Unlock(file, offset, length); }
    void Close(Handle file) override { m_real.Close(file); }
    bool Remove(const char16_t* path) override { return m_real.Remove(path); }
    bool SyncDirectoryOf(const char16_t* path) override { return m_real.SyncDirectoryOf(path); }

private:
    platform::FileSystem& m_real = platform::SystemFiles();
};

}  // namespace lexstore::testing
