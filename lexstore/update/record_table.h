// Tables of index records and byte buffers that are filled from a file, or
// copied into, right after they grow: growing them leaves the new elements
// unwritten instead of zero-filling megabytes that are overwritten at once.
#pragma once

#include "update/index_format.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

namespace lexstore {

template <class T>
class DefaultInitAllocator : public std::allocator<T> {
public:
    static_assert(std::is_trivially_default_constructible_v<T>);

    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };

    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

    // resize(n) default-initialises: for a plain record that writes nothing.
    template <class U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

using RecordTable = std::vector<IndexRecord, DefaultInitAllocator<IndexRecord>>;
using ByteBuffer = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;

// A record added since the store was opened, kept small: most of an index
// record is the room its key does not use.
struct AddedRecord {
    char16_t* key;  // NUL-terminated in AddedRecords' key store; emptied on deletion
    uint32_t tag;
    uint32_t dataOffset;
    uint32_t dataSize;
};

// Deleted records keep an empty key; loaded and added records alike.
inline constexpr auto IsLiveRecord = [](const auto& record) { return record.key[0] != u'\0'; };

// The added records in the order they came. Their keys lie in chunks that
// never move, so that a key stays where it is while more are added.
class AddedRecords {
public:
    size_t size() const { return m_records.size(); }
    AddedRecord& operator[](size_t i) { return m_records[i]; }
    const AddedRecord& operator[](size_t i) const { return m_records[i]; }
    AddedRecord& back() { return m_records.back(); }

    // Throws std::bad_alloc, having added no record, when memory runs out.
    void push_back(std::u16string_view key, uint32_t tag, uint32_t dataOffset, uint32_t dataSize) {
        char16_t* stored = StoreKey(key);
        m_records.push_back({stored, tag, dataOffset, dataSize});
    }
    // The record's key keeps its room until clear.
    void pop_back() { m_records.pop_back(); }
    void clear() {
        m_records.clear();
        m_records.shrink_to_fit();
        m_keyChunks.clear();
        m_chunkUsed = kChunkUnits;
    }

    template <class Predicate>
    size_t CountIf(Predicate predicate) const {
        size_t count = 0;
        for (const AddedRecord& record : m_records) count += predicate(record) ? 1 : 0;
        return count;
    }

private:
    static constexpr size_t kChunkUnits = 32768;  // far more than the longest key

    char16_t* StoreKey(std::u16string_view key) {
        if (kChunkUnits - m_chunkUsed < key.size() + 1) {
            std::unique_ptr<char16_t[]> chunk = std::make_unique_for_overwrite<char16_t[]>(kChunkUnits);
            m_keyChunks.push_back(std::move(chunk));
            m_chunkUsed = 0;
        }
        char16_t* stored = m_keyChunks.back().get() + m_chunkUsed;
        std::copy(key.begin(), key.end(), stored);
        stored[key.size()] = u'\0';
        m_chunkUsed += key.size() + 1;
        return stored;
    }

    std::vector<AddedRecord> m_records;
    std::vector<std::unique_ptr<char16_t[]>> m_keyChunks;
    size_t m_chunkUsed = kChunkUnits;  // in the last chunk; a full one when there is none
};

}  // namespace lexstore
