/*
 * Gathers data for records not yet in the file: pieces are appended to one buffer and a map keeps
 * each record index's start in it. WriteTo appends the whole buffer at the file's end under the
 * append range lock and reports where it began, so a piece lands at that base plus its start.
 */
#include "pending_data.h"

#include "store_locks.h"

#include <cstring>
#include <new>

namespace lexstore {

bool PendingData::Add(uint32_t index, const void* data, uint32_t size) {
    const auto start = static_cast<uint32_t>(m_bytes.size());
    try {
        m_bytes.insert(m_bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        m_starts[index] = start;
    } catch (const std::bad_alloc&) {
        // Cuts the buffer back so a failed add leaves no bytes. An index added twice points at its
        // newer bytes; the older ones stay.
        m_bytes.resize(start);
        return false;
    }
    m_lastStart = start;
    return true;
}

const uint8_t* PendingData::Find(uint32_t index) const {
    const auto found = m_starts.find(index);
    return found != m_starts.end() ? m_bytes.data() + found->second : nullptr;
}

bool PendingData::WriteTo(platform::File& file, uint32_t lockWait, uint32_t* base) const {
    RangeLock appending(file, kAppendLockOffset, lockWait);
    if (!appending.Held()) return false;
    uint64_t end = 0;
    // Every piece of data must start at an offset that a record can hold.
    if (!file.SeekEnd(&end) || end + m_lastStart > UINT32_MAX) return false;
    uint32_t written = 0;
    if (!m_bytes.empty() && !file.Write(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()), &written)) {
        return false;
    }
    *base = static_cast<uint32_t>(end);
    return true;
}

void PendingData::Clear() {
    m_bytes.clear();
    m_starts.clear();
    m_lastStart = 0;
}

}  // namespace lexstore
