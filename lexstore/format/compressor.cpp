/*
 * Implements the two block codecs behind CCompressor and the factory that picks one from a
 * header's codec field. Stored blocks go through one copy helper that refuses any block larger
 * than the room. Zlib blocks are compressed with compress2 and inflated by a libdeflate
 * decompressor that is made at first use and reused by each later block of the same object. Every
 * path reports failure as 0, both as the result and through destinationSize.
 */
#include "format/compressor.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <new>

namespace lexstore {
namespace {

uint32_t CopyBlock(const uint8_t* source, uint32_t sourceSize, uint8_t* destination,
                   uint32_t* destinationSize) {
    // A source larger than the destination only comes from a damaged
    // block-size table; it is refused rather than cut.
    const uint32_t produced = sourceSize <= *destinationSize ? sourceSize : 0;
    // An empty source also produces 0, which callers read as failure.
    if (produced > 0) std::memcpy(destination, source, produced);
    *destinationSize = produced;
    return produced;
}

}  // namespace

uint32_t CCompressorNone::Compress(const uint8_t* source, uint32_t sourceSize,
                                   uint8_t* destination, uint32_t* destinationSize) {
    return CopyBlock(source, sourceSize, destination, destinationSize);
}

uint32_t CCompressorNone::Decompress(const uint8_t* source, uint32_t sourceSize,
                                     uint8_t* destination, uint32_t* destinationSize) {
    return CopyBlock(source, sourceSize, destination, destinationSize);
}

uint32_t CCompressorZlib::Compress(const uint8_t* source, uint32_t sourceSize,
                                   uint8_t* destination, uint32_t* destinationSize) {
    uLongf produced = *destinationSize;
    // compress2 takes the capacity from produced and overwrites it with the compressed length, so
    // any non-OK status, such as too little room, becomes 0.
    const int status = compress2(destination, &produced, source, sourceSize, Z_DEFAULT_COMPRESSION);
    *destinationSize = status == Z_OK ? static_cast<uint32_t>(produced) : 0;
    return *destinationSize;
}

CCompressorZlib::~CCompressorZlib() {
    if (m_inflater != nullptr) libdeflate_free_decompressor(m_inflater);
}

uint32_t CCompressorZlib::Decompress(const uint8_t* source, uint32_t sourceSize,
                                     uint8_t* destination, uint32_t* destinationSize) {
    // If this allocation fails, inflated is false and the block reports 0. The next call tries to
    // allocate again.
    if (m_inflater == nullptr) m_inflater = libdeflate_alloc_decompressor();
    size_t produced = 0;
    // Like zlib's uncompress: the stream may end before the source does and
    // may produce less than the destination holds; the checksum is checked.
    const bool inflated =
        m_inflater != nullptr &&
        libdeflate_zlib_decompress(m_inflater, source, sourceSize, destination,
                                   *destinationSize, &produced) == LIBDEFLATE_SUCCESS;
    *destinationSize = inflated ? static_cast<uint32_t>(produced) : 0;
    return *destinationSize;
}

uint64_t MostDecompressedSize(uint32_t codec, uint64_t storedSize) {
    // Example: a 100-byte zlib block may inflate to at most 103,200 bytes. The 64-bit product
    // cannot overflow even for a stored size near 4 GiB.
    constexpr uint64_t kMostDeflateRatio = 1032;
    return codec == kCodecZlib ? storedSize * kMostDeflateRatio : storedSize;
}

std::unique_ptr<CCompressor> MakeCompressor(uint32_t codec) {
    switch (codec) {
    case kCodecStored: return std::unique_ptr<CCompressor>(new (std::nothrow) CCompressorNone);
    case kCodecZlib: return std::unique_ptr<CCompressor>(new (std::nothrow) CCompressorZlib);
    // An unknown codec and a failed nothrow allocation both give null.
    default: return nullptr;
    }
}

}  // namespace lexstore
