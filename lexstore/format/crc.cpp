#include "format/crc.h"

#include <zlib.h>

#include <array>

namespace lexstore {
namespace {

// Eight tables: table k gives the CRC contribution of a byte followed by k
// zero bytes, so that eight bytes fold into the CRC with eight independent
// lookups instead of a chain of eight dependent ones.
constexpr size_t kSlices = 8;
template <class Crc>
using SliceTables = std::array<std::array<Crc, 256>, kSlices>;

// The tables of a reflected CRC with the given (reflected) polynomial.
template <class Crc>
constexpr SliceTables<Crc> MakeSliceTables(Crc polynomial) {
    SliceTables<Crc> tables {};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        Crc crc = static_cast<Crc>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<Crc>((crc & 1) != 0 ? (crc >> 1) ^ polynomial : crc >> 1);
        tables[0][byte] = crc;
    }
    for (size_t k = 1; k < kSlices; ++k) {
        for (uint32_t byte = 0; byte < 256; ++byte) {
            const Crc previous = tables[k - 1][byte];
            tables[k][byte] = static_cast<Crc>((previous >> 8) ^ tables[0][previous & 0xFF]);
        }
    }
    return tables;
}

constexpr SliceTables<uint16_t> kCrc16ArcTables = MakeSliceTables<uint16_t>(0xA001);
constexpr SliceTables<uint64_t> kCrc64XzTables = MakeSliceTables<uint64_t>(0xC96C5795D7870F42);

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

uint64_t Crc64Xz(const uint8_t* data, size_t size, uint64_t crc) {
    const auto& t = kCrc64XzTables;
    crc = ~crc;
    for (; size >= kSlices; data += kSlices, size -= kSlices) {
        uint64_t word = 0;
        for (size_t i = 0; i < kSlices; ++i) word |= uint64_t {data[i]} << (8 * i);
        crc ^= word;
        crc = t[7][crc & 0xFF] ^ t[6][(crc >> 8) & 0xFF] ^ t[5][(crc >> 16) & 0xFF] ^ t[4][(crc >> 24) & 0xFF] ^
              t[3][(crc >> 32) & 0xFF] ^ t[2][(crc >> 40) & 0xFF] ^ t[1][(crc >> 48) & 0xFF] ^ t[0][crc >> 56];
    }
    for (; size > 0; ++data, --size) crc = (crc >> 8) ^ t[0][(crc ^ *data) & 0xFF];
    return ~crc;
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
