// Little-endian fields of the file formats, read and written byte by byte so
// that nothing depends on the host's byte order or alignment.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lexstore {

inline uint16_t ReadU16LE(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadU32LE(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void WriteU16LE(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void WriteU32LE(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

// A u32 field of a fixed-layout record: where it lies and which member holds it.
template <class Record>
struct U32Field {
    uint32_t offset;
    uint32_t Record::*member;
};

template <class Record, size_t N>
void ReadU32Fields(const uint8_t* bytes, const U32Field<Record> (&fields)[N], Record* record) {
    for (const U32Field<Record>& field : fields) record->*field.member = ReadU32LE(bytes + field.offset);
}

template <class Record, size_t N>
void WriteU32Fields(const Record& record, const U32Field<Record> (&fields)[N], uint8_t* bytes) {
    for (const U32Field<Record>& field : fields) WriteU32LE(bytes + field.offset, record.*field.member);
}

}  // namespace lexstore
