// The byte ranges that writers of one updatable store lock, and for how
// long they wait. The ranges lie far past any file's end, where no reader
// ever reads, so that only writers that ask for the same range meet.
#pragma once

#include <cstdint>

namespace lexstore {

// On the index file, while a flush checks and rewrites the index (and while
// a writer's Open loads it and settles a journal left behind).
constexpr uint64_t kFlushLockOffset = uint64_t {1} << 62;
// On the data file, while an append finds the end and writes there.
constexpr uint64_t kAppendLockOffset = uint64_t {1} << 62;
// On the data file, held by an editing session from start to end (lexedit).
constexpr uint64_t kSessionLockOffset = (uint64_t {1} << 62) + 1;
constexpr uint64_t kLockLength = 1;

// How long a writer waits for another one's flush or append.
constexpr uint32_t kDefaultLockWaitMilliseconds = 10000;

}  // namespace lexstore

#include "platform.h"

namespace lexstore {

// Holds one of the ranges above for as long as it lives.
class RangeLock {
public:
    RangeLock(platform::File& file, uint64_t offset, uint32_t waitMilliseconds)
        : m_file(file), m_offset(offset), m_held(file.Lock(offset, kLockLength, waitMilliseconds)) {}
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

}  // namespace lexstore
