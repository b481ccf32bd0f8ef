#include "crc.h"

#include <zlib.h>

#include <array>

namespace lexstore {
namespace {

// Eight tables: table k gives the CRC contribution of a byte followed by k
// zero bytes, so that eight bytes fold into the CRC with eight independent
// lookups instead of a chain of eight dependent ones.
constexpr size_t kSlices = 8;
using Crc16Tables = std::array<std::array<uint16_t, 256>, kSlices>;

constexpr Crc16Tables MakeCrc16ArcTables() {
    Crc16Tables tables {};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
        tables[0][byte] = static_cast<uint16_t>(crc);
    }
    for (size_t k = 1; k < kSlices; ++k) {
        for (uint32_t byte = 0; byte < 256; ++byte) {
            const uint16_t previous = tables[k - 1][byte];
            tables[k][byte] = static_cast<uint16_t>((previous >> 8) ^ tables[0][previous & 0xFF]);
        }
    }
    return tables;
}

constexpr Crc16Tables kCrc16ArcTables = MakeCrc16ArcTables();

uint16_t Crc16ArcBytewise(const uint8_t* data, size_t size, uint16_t crc) {
    for (size_t i = 0; i < size; ++i) {
        crc = static_cast<uint16_t>((crc >> 8) ^ kCrc16ArcTables[0][(crc ^ data[i]) & 0xFF]);
    }
    return crc;
}

}  // namespace

uint16_t Crc16Arc(const uint8_t* data, size_t size, uint16_t crc) {
    const auto& t = kCrc16ArcTables;
    for (; size >= kSlices; data += kSlices, size -= kSlices) {
        // The CRC only reaches into the first two bytes of the eight.
        const uint32_t low = (crc ^ data[0]) & 0xFF;
        const uint32_t high = ((crc >> 8) ^ data[1]) & 0xFF;
        crc = static_cast<uint16_t>(t[7][low] ^ t[6][high] ^ t[5][data[2]] ^ t[4][data[3]] ^ t[3][data[4]] ^
                                    t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]]);
    }
    return Crc16ArcBytewise(data, size, crc);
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
