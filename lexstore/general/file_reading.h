// Allocation helper of the read-only engine.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

namespace lexstore {

// An array of count elements, or null when it cannot be had.
template <class T>
std::unique_ptr<T[]> AllocateArray(uint64_t count) {
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<size_t>(count)]);
}

}  // namespace lexstore
