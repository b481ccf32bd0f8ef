// Entry data added or replaced but not yet in the data file. It is kept in
// memory and reaches the file in large pieces, each appended under one hold
// of the append lock, so that a piece lands whole at the end of the file as
// every writer of the store sees it; the records learn their offsets then.
#pragma once

#include "platform.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace lexstore {

class PendingData {
public:
    // How many bytes collect before they must go to the file.
    static constexpr uint32_t kLimit = 1u << 20;

    bool Empty() const { return m_starts.empty(); }
    // Whether size more bytes still fit within the limit.
    bool Fits(uint32_t size) const { return size <= kLimit - m_bytes.size(); }

    // Keeps data as the newest data of the record at index, in place of any
    // it held for that record. False when memory runs out.
    bool Add(uint32_t index, const void* data, uint32_t size);
    // The record at index no longer waits for the data it was given.
    void Drop(uint32_t index) { m_starts.erase(index); }
    // The data held for the record at index, or null when it holds none.
    const uint8_t* Find(uint32_t index) const;

    // Appends everything at the data file's end, base receiving where it
    // starts. On failure everything stays as it was, to be tried again.
    bool WriteTo(platform::File& file, uint32_t lockWait, uint32_t* base) const;
    // Every record the data is for, with where its data starts in it.
    const std::unordered_map<uint32_t, uint32_t>& Starts() const { return m_starts; }
    void Clear();

private:
    std::vector<uint8_t> m_bytes;
    std::unordered_map<uint32_t, uint32_t> m_starts;  // record index -> offset in m_bytes
    uint32_t m_lastStart = 0;
};

}  // namespace lexstore
