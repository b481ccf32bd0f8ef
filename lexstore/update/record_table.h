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

}  // namespace lexstore
