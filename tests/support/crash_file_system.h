// A test double of the file seam that plays a crash: it can fail the n-th
// write or sync (and every one after it, the process having died there),
// run an action just before some operation (another writer stepping in),
// and put the files back as a power loss would leave them: whatever was not
// synced, and directory entries not made durable, may be lost.
#pragma once

#include "platform/file_system.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lexstore::testing {

class CrashFileSystem final : public platform::FileSystemWrapper {
public:
    // What survives a crash of what was not synced.
    enum class Loss {
        Nothing,        // the process died, the system kept running: all of it survives
        Everything,     // a power loss that took every unsynced change
        TornLastWrite,  // a power loss that kept the unsynced changes but the last
                        // one of each file, of which only the first half landed
        OneFileKept,    // a power loss that took every unsynced change but those
                        // of one file: the disk wrote the files in another order
    };
    enum class Operation { Read, Write };

    explicit CrashFileSystem(platform::FileSystem& real = platform::SystemFiles());

    // The n-th change from now on (write, truncation, sync, removal or
    // directory sync; counting from 1) fails, and so does every one after
    // it; 0 lets them all through again.
    void FailFrom(uint32_t nth);
    // Changes made since the last FailFrom.
    uint32_t Changes() const { return m_changes; }
    bool Failed() const { return m_failing; }

    // Runs action once, just before the next operation of that kind on a
    // file whose path contains pathPart.
    void Before(Operation operation, std::u16string pathPart, std::function<void()> action);

    // Leaves every file it has seen as the loss leaves it on the disk. Open
    // handles must have been closed. With OneFileKept, kept is the end of
    // the path of the file whose changes all landed.
    void Crash(Loss loss, const std::u16string& kept = u"");

    Handle Open(const char16_t* path, platform::FileAccess access, platform::FileShare share,
                platform::FileCreation creation) override;
    bool Seek(Handle file, uint64_t offset, uint64_t* reached) override;
    bool SeekEnd(Handle file, uint64_t* end) override;
    bool Read(Handle file, void* buffer, uint32_t length, uint32_t* got) override;
    // Seeks and reads through the calls above, which follow the position.
    bool ReadAt(Handle file, uint64_t offset, void* buffer, uint32_t length, uint32_t* got) override {
        return FileSystem::ReadAt(file, offset, buffer, length, got);
    }
    bool Write(Handle file, const void* data, uint32_t length, uint32_t* written) override;
    bool Append(Handle file, const void* data, uint32_t length, uint64_t* offset) override;
    bool AppendsAtomically() const override { return m_atomicAppends && Target().AppendsAtomically(); }
    // Plays a system that cannot append in one step, whatever the real one
    // can, for the files opened from now on.
    void RefuseAtomicAppends() { m_atomicAppends = false; }
    bool Truncate(Handle file) override;
    bool Sync(Handle file) override;
    bool TryLock(Handle file, uint64_t offset, uint64_t length, platform::LockMode mode) override;
    void Close(Handle file) override;
    bool Remove(const char16_t* path) override;
    bool SyncDirectoryOf(const char16_t* path) override;

private:
    // An unsynced change: bytes written at an offset, or the file cut to a size.
    struct Change {
        uint64_t offset;
        std::optional<std::vector<uint8_t>> bytes;  // none: cut at offset
    };
    // What a file holds on the disk for sure, and what was done since.
    struct Tracked {
        bool durablyThere = false;
        std::vector<uint8_t> durable;
        std::vector<Change> pending;
    };

    bool Allow();
    void RunBefore(Operation operation, Handle file);
    std::vector<uint8_t> Contents(Handle file);

    bool m_atomicAppends = true;
    uint32_t m_failAt = 0;
    uint32_t m_changes = 0;
    bool m_failing = false;
    std::map<std::u16string, Tracked> m_files;
    struct OpenFile {
        std::u16string path;
        uint64_t position = 0;  // followed here, as the seam cannot be asked
    };
    std::map<Handle, OpenFile> m_open;
    struct Pending {
        Operation operation;
        std::u16string pathPart;
        std::function<void()> action;
    };
    std::vector<Pending> m_before;
};

}  // namespace lexstore::testing
