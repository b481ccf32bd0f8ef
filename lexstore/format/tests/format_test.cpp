/*
 * Tests the format layer against fixed expectations. The CRCs are checked against the standard
 * check values and against bit-at-a-time reference versions. Header and record layouts are checked
 * against known byte offsets. Both block codecs are checked for round trips and for how they
 * report failure. Each test builds its own input, so none depends on another or on any file.
 */
#include "format/byte_order.h"
#include "format/compressor.h"
#include "format/crc.h"
#include "format/dictionary_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lexstore {
namespace {

const uint8_t* Bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

TEST(Crc, MatchesTheStandardCheckValues) {
    EXPECT_EQ(Crc16Arc(Bytes("123456789"), 9), 0xBB3D);
    EXPECT_EQ(Crc32(Bytes("123456789"), 9), 0xCBF43926u);
    EXPECT_EQ(Crc64Xz(Bytes("123456789"), 9), 0x995DC9BBDF1939FAu);
    // Empty input gives 0 from all three: CRC-16/ARC starts at 0, and the other two invert twice.
    EXPECT_EQ(Crc16Arc(Bytes(""), 0), 0);
    EXPECT_EQ(Crc64Xz(Bytes(""), 0), 0u);
    EXPECT_EQ(Crc32(Bytes(""), 0), 0u);
    // Continuing over pieces gives the CRC of the whole.
    EXPECT_EQ(Crc16Arc(Bytes("6789"), 4, Crc16Arc(Bytes("12345"), 5)), 0xBB3D);
    // Crc64Xz undoes its final inversion on entry, so a previous result can be passed straight
    // back as crc.
    EXPECT_EQ(Crc64Xz(Bytes("6789"), 4, Crc64Xz(Bytes("12345"), 5)), 0x995DC9BBDF1939FAu);
}

// The CRC-16 one bit at a time, straight from its polynomial.
uint16_t Crc16ArcBitwise(const uint8_t* data, size_t size, uint16_t crc) {
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// The CRC-64 one bit at a time; crc is a previous result.
uint64_t Crc64XzBitwise(const uint8_t* data, size_t size, uint64_t crc) {
    // Inverting first turns a previous result back into the running register, matching Crc64Xz.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xC96C5795D7870F42u : crc >> 1;
    }
    return ~crc;
}

// The CRCs work on several bytes at a time: every length, start
// alignment and starting value must still give the bitwise result.
TEST(Crc, AgreeWithTheBitwiseDefinitions) {
    std::vector<uint8_t> bytes(4096 + 16);
    uint32_t state = 12345;
    for (uint8_t& byte : bytes) {
        // A fixed-seed linear congruential generator, so a failure reproduces. Each byte is taken
        // from bits 16 to 23 of the state.
        state = state * 1103515245 + 12345;
        byte = static_cast<uint8_t>(state >> 16);
    }
    for (const uint16_t initial : {uint16_t {0}, uint16_t {0xFFFF}, uint16_t {0x1D0F}}) {
        for (size_t align = 0; align < 16; ++align) {
            // Lengths 0 to 80 cover every remainder after the 8-byte slices and up to ten full
            // slices, from each of 16 start offsets.
            for (size_t length = 0; length <= 80; ++length) {
                ASSERT_EQ(Crc16Arc(bytes.data() + align, length, initial),
                          Crc16ArcBitwise(bytes.data() + align, length, initial))
                    << "length " << length << ", align " << align << ", initial " << initial;
            }
            // One long run per alignment, with align % 3 varying the tail. Example: align 5 gives
            // 4112 - 5 - 2 = 4105 bytes, which is 513 slices and 1 leftover byte.
            const size_t length = bytes.size() - align - (align % 3);
            ASSERT_EQ(Crc16Arc(bytes.data() + align, length, initial),
                      Crc16ArcBitwise(bytes.data() + align, length, initial))
                << "length " << length << ", align " << align;
        }
    }
    for (const uint64_t initial : {uint64_t {0}, uint64_t {0x0123456789ABCDEF}}) {
        for (size_t align = 0; align < 8; ++align) {
            // Lengths 0 to 40 give up to five 8-byte words plus every remainder, at 8 alignments.
            for (size_t length = 0; length <= 40; ++length) {
                ASSERT_EQ(Crc64Xz(bytes.data() + align, length, initial),
                          Crc64XzBitwise(bytes.data() + align, length, initial))
                    << "length " << length << ", align " << align << ", initial " << initial;
            }
        }
    }
}

TEST(DictionaryHeader, FieldsSitAtTheirOffsets) {
    uint8_t bytes[kHeaderSize];
    // Every u32 field gets a distinct value, so a field read from the wrong
    // offset cannot go unnoticed.
    for (uint32_t i = 0; i < kHeaderSize; ++i) bytes[i] = static_cast<uint8_t>(i);
    // Byte i holds i, so the u32 at offset o reads o | (o+1) << 8 | …. Example: the u16 at 0x24
    // reads 0x2524.
    const DictionaryHeader header = ParseHeader(bytes);
    EXPECT_EQ(std::memcmp(header.magic, bytes, 4), 0);
    EXPECT_EQ(header.mainSize, ReadU32LE(bytes + 0x04));
    EXPECT_EQ(header.mainSize, 0x07060504u);  // little-endian
    EXPECT_EQ(header.codec, ReadU32LE(bytes + 0x18));
    EXPECT_EQ(header.blockSize, ReadU32LE(bytes + 0x20));
    EXPECT_EQ(header.version, 0x2524);
    EXPECT_EQ(header.subVersion, 0x2726);
    EXPECT_EQ(header.localeId, ReadU32LE(bytes + 0x30));
    EXPECT_EQ(header.minScanRecords, ReadU32LE(bytes + 0x38));
    EXPECT_EQ(header.headerSize, ReadU32LE(bytes + 0x48));
    EXPECT_EQ(header.dataAreaSize, ReadU32LE(bytes + 0x70));

    uint8_t written[kHeaderSize] = {};
    // Bytes left unwritten stay 0, so matching all 116 bytes shows the fields together cover every
    // byte of the header.
    WriteHeader(header, written);
    EXPECT_EQ(std::memcmp(written, bytes, kHeaderSize), 0);
}

TEST(DictionaryHeader, RecordsRoundTrip) {
    uint8_t bytes[8];
    // The leaf bit plus 0x1234 puts 0x80 in byte 7, and 'a' goes in byte 0.
    WriteTreeNode(TreeNode {u'a', 3, kLeafBit | 0x1234}, bytes);
    const TreeNode node = ParseTreeNode(bytes);
    EXPECT_EQ(node.character, u'a');
    EXPECT_EQ(node.count, 3);
    EXPECT_TRUE(node.IsLeaf());
    EXPECT_EQ(node.Target(), 0x1234u);
    EXPECT_EQ(bytes[0], 'a');
    EXPECT_EQ(bytes[7], 0x80);

    WriteEntryRecord(EntryRecord {0x01020304, 0x0A0B0C0D}, bytes);
    EXPECT_EQ(bytes[0], 0x04);
    const EntryRecord record = ParseEntryRecord(bytes);
    EXPECT_EQ(record.keyOffset, 0x01020304u);
    EXPECT_EQ(record.dataOffset, 0x0A0B0C0Du);
    // Three starts: 4 * 3 + 20 = 32 bytes.
    EXPECT_EQ(RangeBlockSize(3), 32u);
}

TEST(Compressor, BothCodecsRoundTripABlock) {
    std::string block;
    // Repeating text of 4703 bytes, compressible enough that zlib must shrink it.
    for (int i = 0; i < 500; ++i) block += "entry " + std::to_string(i % 17) + "; ";
    const auto size = static_cast<uint32_t>(block.size());
    for (uint32_t codec : {kCodecStored, kCodecZlib}) {
        SCOPED_TRACE(codec);
        std::unique_ptr<CCompressor> compressor = MakeCompressor(codec);
        ASSERT_NE(compressor, nullptr);
        std::vector<uint8_t> packed(size + 64);
        uint32_t packedSize = static_cast<uint32_t>(packed.size());
        const uint32_t produced = compressor->Compress(Bytes(block.c_str()), size, packed.data(), &packedSize);
        ASSERT_GT(produced, 0u);
        EXPECT_EQ(produced, packedSize);
        if (codec == kCodecZlib) {
            EXPECT_LT(produced, size);
        }

        // The room exceeds the block, so getting exactly size back shows Decompress reports what
        // it produced, not its capacity.
        std::vector<uint8_t> unpacked(size + 1024);
        uint32_t unpackedSize = static_cast<uint32_t>(unpacked.size());
        EXPECT_EQ(compressor->Decompress(packed.data(), produced, unpacked.data(), &unpackedSize), size);
        EXPECT_EQ(unpackedSize, size);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(unpacked.data()), size), block);
    }
    // Codec 2 is unknown, so the factory gives null.
    EXPECT_EQ(MakeCompressor(2), nullptr);
}

TEST(Compressor, FailuresProduceZero) {
    uint8_t out[16];
    struct Case {
        const char* name;
        uint32_t codec;
        std::string input;
        uint32_t capacity;
    };
    std::vector<uint8_t> big(64, 'x');
    // Seventeen bytes against 16 of room trips the stored codec's size refusal, while the two zlib
    // cases fail inside the decoder.
    const Case cases[] = {
        {"stored block larger than the room", kCodecStored, std::string(17, 'x'), 16},
        {"not a zlib stream", kCodecZlib, "definitely not zlib", 16},
        {"truncated zlib stream", kCodecZlib, std::string("\x78\x9c\x4b\x4c", 4), 16},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CCompressor> compressor = MakeCompressor(c.codec);
        uint32_t capacity = c.capacity;
        EXPECT_EQ(compressor->Decompress(Bytes(c.input.c_str()), static_cast<uint32_t>(c.input.size()),
                                         out, &capacity),
                  0u)
            << c.name;
        EXPECT_EQ(capacity, 0u) << c.name;
    }
    // A zlib stream that inflates to more than the room is refused as well.
    CCompressorZlib zlib;
    uint8_t packed[128];
    uint32_t packedSize = sizeof packed;
    // 64 bytes of 'x' compress to well under 128 but inflate to 64, against only 16 bytes of room.
    ASSERT_GT(zlib.Compress(big.data(), 64, packed, &packedSize), 0u);
    uint32_t capacity = sizeof out;
    EXPECT_EQ(zlib.Decompress(packed, packedSize, out, &capacity), 0u);
}

}  // namespace
}  // namespace lexstore
