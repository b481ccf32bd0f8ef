#include "crc.h"

#include <zlib.h>

#include <array>

namespace lexstore {
namespace {

constexpr std::array<uint16_t, 256> MakeCrc16ArcTable() {
    std::array<uint16_t, 256> table {};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
        table[byte] = static_cast<uint16_t>(crc);
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrc16ArcTable = MakeCrc16ArcTable();

}  // namespace

uint16_t Crc16Arc(const uint8_t* data, size_t size, uint16_t crc) {
    for (size_t i = 0; i < size; ++i) {
        crc = static_cast<uint16_t>((crc >> 8) ^ kCrc16ArcTable[(crc ^ data[i]) & 0xFF]);
    }
    return crc;
}

uint32_t Crc32(const uint8_t* data, size_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most a uInt at a time.
    constexpr size_t kChunk = 1u << 30;
    while (size > 0) {
        const size_t piece = size < kChunk ? size : kChunk;
        crc = crc32(crc, data, static_cast<uInt>(piece));
        data += piece;
        size -= piece;
    }
    return static_cast<uint32_t>(crc);
}

}  // namespace lexstore
