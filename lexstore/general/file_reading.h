// Reading helpers of the read-only engine.
#pragma once

#include "platform.h"

#include <cstdint>
#include <memory>
#include <new>

namespace lexstore {

// Reads exactly length bytes at offset: the position reached and the count
// read must both be exactly as asked.
inline bool ReadExactly(platform::File& file, uint64_t offset, uint8_t* buffer, uint64_t length) {
    uint64_t reached = 0;
    if (!file.Seek(offset, &reached) || reached != offset) return false;
    while (length > 0) {
        const uint32_t piece = length > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(length);
        uint32_t got = 0;
        if (!file.Read(buffer, piece, &got) || got != piece) return false;
        buffer += piece;
        length -= piece;
    }
    return true;
}

// An array of count elements, or null when it cannot be had.
template <class T>
std::unique_ptr<T[]> AllocateArray(uint64_t count) {
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<size_t>(count)]);
}

}  // namespace lexstore
