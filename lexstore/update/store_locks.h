// The byte ranges that writers of one updatable store lock, and for how
// long they wait. The ranges lie far past any file's end, where no reader
// ever reads, so that only writers that ask for the same range meet.
#pragma once

#include <cstdint>

namespace lexstore {

// On the index file, while a flush checks and rewrites the index (and while
// a writer's Open loads it and settles a journal left behind); readers take
// it shared while they load the index, so that they never read one half
// rewritten.
constexpr uint64_t kFlushLockOffset = uint64_t {1} << 62;
// On the index file, held by a writer while it waits for the flush lock:
// readers pass it on their way to the flush lock, so that a writer waits
// only for the readers already there, not for a stream of new ones.
constexpr uint64_t kFlushGateOffset = (uint64_t {1} << 62) + 1;
// On the data file, while an append finds the end and writes there.
constexpr uint64_t kAppendLockOffset = uint64_t {1} << 62;
// On the data file, held by an editing session from start to end (lexedit).
constexpr uint64_t kSessionLockOffset = (uint64_t {1} << 62) + 1;
constexpr uint64_t kLockLength = 1;

// How long a writer waits for another one's flush or append, and a reader
// for a flush, on the clock of the file's environment.
constexpr uint32_t kLockWaitMilliseconds = 10000;

}  // namespace lexstore

#include "platform/platform.h"

#include <optional>

namespace lexstore {

// Holds one of the ranges above for as long as it lives.
class RangeLock {
public:
    RangeLock(platform::File& file, uint64_t offset, platform::LockMode mode = platform::LockMode::Exclusive)
        : m_file(file), m_offset(offset), m_held(file.Lock(offset, kLockLength, kLockWaitMilliseconds, mode)) {}
    ~RangeLock() {
        if (m_held) m_file.Unlock(m_offset, kLockLength);
    }
    RangeLock(const RangeLock&) = delete;
    RangeLock& operator=(const RangeLock&) = delete;

    bool Held() const { return m_held; }

private:
    platform::File& m_file;
    uint64_t m_offset;
    bool m_held;
};

// The flush lock of an index file: exclusive for a writer, which holds
// the gate while it waits; shared for a reader, which first passes the
// gate. A gate that stays closed past the wait is only a lost turn: the
// flush lock is tried all the same.
class FlushLock {
public:
    FlushLock(platform::File& index, platform::LockMode mode) : m_gate(std::in_place, index, kFlushGateOffset, mode) {
        if (mode == platform::LockMode::Shared) m_gate.reset();
        m_lock.emplace(index, kFlushLockOffset, mode);
        m_gate.reset();
    }

    bool Held() const { return m_lock->Held(); }

private:
    std::optional<RangeLock> m_gate;
    std::optional<RangeLock> m_lock;
};

}  // namespace lexstore
