#pragma once

#include <cstddef>
#include <cstdint>

namespace lexstore {

// CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final XOR.
// Pass the previous result as crc to continue over several pieces.
uint16_t Crc16Arc(const uint8_t* data, size_t size, uint16_t crc = 0);

// CRC-64/XZ: reflected polynomial 0xC96C5795D7870F42 (ECMA-182), initial
// value and final XOR all ones. Pass the previous result as crc to continue.
uint64_t Crc64Xz(const uint8_t* data, size_t size, uint64_t crc = 0);

// CRC-32/ISO-HDLC, the CRC-32 of zlib and PNG.
uint32_t Crc32(const uint8_t* data, size_t size);

}  // namespace lexstore
