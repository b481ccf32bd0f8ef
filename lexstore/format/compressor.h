// Block codecs of compiled dictionaries.
#pragma once

#include <cstdint>
#include <memory>

struct libdeflate_decompressor;

namespace lexstore {

class CCompressor {
public:
    // Both return the number of bytes produced, also stored through
    // destinationSize (which holds the destination's capacity on entry), or
    // 0 for failure.
    virtual uint32_t Compress(const uint8_t* source, uint32_t sourceSize, uint8_t* destination,
                              uint32_t* destinationSize) = 0;
    virtual uint32_t Decompress(const uint8_t* source, uint32_t sourceSize, uint8_t* destination,
                                uint32_t* destinationSize) = 0;
    virtual ~CCompressor() = default;
};

// Codec 0: blocks are stored as they are.
class CCompressorNone final : public CCompressor {
public:
    uint32_t Compress(const uint8_t* source, uint32_t sourceSize, uint8_t* destination,
                      uint32_t* destinationSize) override;
    uint32_t Decompress(const uint8_t* source, uint32_t sourceSize, uint8_t* destination,
                        uint32_t* destinationSize) override;
};

// Codec 1: each block is one zlib stream. Blocks are compressed with zlib
// and inflated with libdeflate, which decodes a whole block at once at about
// twice zlib's speed and accepts and refuses the same streams.
class CCompressorZlib final : public CCompressor {
public:
    CCompressorZlib() = default;
    CCompressorZlib(const CCompressorZlib&) = delete;
    CCompressorZlib& operator=(const CCompressorZlib&) = delete;
    ~CCompressorZlib() override;

    uint32_t Compress(const uint8_t* source, uint32_t sourceSize, uint8_t* destination,
                      uint32_t* destinationSize) override;
    uint32_t Decompress(const uint8_t* source, uint32_t sourceSize, uint8_t* destination,
                        uint32_t* destinationSize) override;

private:
    // Made at the first block (about 10 KB of decoding tables) and kept.
    libdeflate_decompressor* m_inflater = nullptr;
};

constexpr uint32_t kCodecStored = 0;
constexpr uint32_t kCodecZlib = 1;

// The most a stored block of storedSize bytes can decompress to with the
// codec: itself when stored, and 1032 times itself with zlib, whose deflate
// streams never expand further.
uint64_t MostDecompressedSize(uint32_t codec, uint64_t storedSize);

// The codec of a header's codec field, or null for an unknown one.
std::unique_ptr<CCompressor> MakeCompressor(uint32_t codec);

}  // namespace lexstore
