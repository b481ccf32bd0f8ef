// Tables of index records and byte buffers that are filled from a file, or
// copied into, right after they grow: growing them leaves the new elements
// unwritten instead of zero-filling megabytes that are overwritten at once.
#pragma once

#include "index_format.h"

#include <cstdint>
#include <memory>
#include <new>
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

// Records in the order they were appended, in chunks that never move, so
// that a record stays where it is while more are appended. (A deque would
// allocate each record of this size on its own.)
class StableRecords {
public:
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    IndexRecord& operator[](size_t i) { return m_chunks[i / kChunk][i % kChunk]; }
    const IndexRecord& operator[](size_t i) const { return m_chunks[i / kChunk][i % kChunk]; }
    IndexRecord& back() { return (*this)[m_size - 1]; }

    // Throws std::bad_alloc, having changed nothing, when a chunk cannot be had.
    void push_back(const IndexRecord& record) {
        if (m_size == m_chunks.size() * kChunk) {
            m_chunks.reserve(m_chunks.size() + 1);
            m_chunks.push_back(std::make_unique_for_overwrite<IndexRecord[]>(kChunk));
        }
        m_chunks[m_size / kChunk][m_size % kChunk] = record;
        ++m_size;
    }
    void pop_back() { --m_size; }
    void clear() {
        m_chunks.clear();
        m_size = 0;
    }

    template <class Predicate>
    size_t CountIf(Predicate predicate) const {
        size_t count = 0;
        for (size_t i = 0; i < m_size; ++i) count += predicate((*this)[i]) ? 1 : 0;
        return count;
    }

private:
    static constexpr size_t kChunk = 256;
    std::vector<std::unique_ptr<IndexRecord[]>> m_chunks;
    size_t m_size = 0;
};

}  // namespace lexstore
