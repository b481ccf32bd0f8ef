// The zlib codec inflates with libdeflate; zlib's own uncompress is the
// reference. For every block, whole or damaged, both must agree on success
// and, on success, on every byte.
#include "format/compressor.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace lexstore {
namespace {

using Bytes = std::vector<uint8_t>;

// What inflating gave: nothing (failure) or the bytes. An empty result
// counts as failure, as it does for the codec's callers.
struct Outcome {
    bool inflated = false;
    Bytes bytes;
    bool operator==(const Outcome&) const = default;
};

Outcome InflateWithZlib(const Bytes& block, uint32_t capacity) {
    Bytes out(capacity);
    uLongf produced = capacity;
    const int status = uncompress(out.data(), &produced, block.data(), block.size());
    if (status != Z_OK || produced == 0) return {};
    out.resize(produced);
    return {true, out};
}

Outcome InflateWithCodec(CCompressorZlib& codec, const Bytes& block, uint32_t capacity) {
    Bytes out(capacity);
    uint32_t size = capacity;
    const uint32_t produced = codec.Decompress(block.data(), static_cast<uint32_t>(block.size()),
                                               out.data(), &size);
    EXPECT_EQ(produced, size);
    if (produced == 0) return {};
    out.resize(produced);
    return {true, out};
}

Bytes Deflate(const Bytes& data, int level, int strategy) {
    z_stream stream {};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
    Bytes out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<uint8_t*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Block contents of the kinds a dictionary holds, and the extremes.
std::vector<Bytes> SampleContents() {
    std::mt19937 random(7);
    Bytes text;
    for (int i = 0; text.size() < 1500; ++i) {
        const std::string word = "headword" + std::to_string(random() % 50) + "\tsense ";
        text.insert(text.end(), word.begin(), word.end());
    }
    Bytes noise(700);
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
    Bytes utf16;  // little-endian UTF-16 keys, half of them zero bytes
    for (int i = 0; i < 400; ++i) {
        utf16.push_back(static_cast<uint8_t>('a' + random() % 26));
        utf16.push_back(0);
    }
    return {text, noise, utf16, Bytes(900, 0), Bytes(1, 'x')};
}

struct Layout {
    const char* name;
    int level;
    int strategy;
};
const Layout kLayouts[] = {
    {"stored", 0, Z_DEFAULT_STRATEGY},   {"fast", 1, Z_DEFAULT_STRATEGY},
    {"default", 6, Z_DEFAULT_STRATEGY},  {"best", 9, Z_DEFAULT_STRATEGY},
    {"fixed codes", 6, Z_FIXED},         {"huffman only", 6, Z_HUFFMAN_ONLY},
    {"run lengths", 6, Z_RLE},
};

class InflateDifferential : public ::testing::Test {
protected:
    static constexpr uint32_t kSlack = 4096;

    // Whole blocks, with or without bytes after the stream, and cut ones:
    // both inflaters agree exactly, at the exact capacity, one short, and
    // with room to spare.
    void Agree(const Bytes& block, uint32_t size, const std::string& what) {
        for (uint32_t capacity : {size, size > 0 ? size - 1 : 0, size + kSlack}) {
            const Outcome reference = InflateWithZlib(block, capacity);
            const Outcome outcome = InflateWithCodec(m_codec, block, capacity);
            ASSERT_EQ(outcome, reference) << what << ", capacity " << capacity;
        }
    }

    // Damaged blocks: whatever zlib inflates, the codec inflates to the same
    // bytes. libdeflate reads the reserved length codes 286 and 287 of fixed
    // Huffman blocks as length 258 where zlib refuses them; a stream that
    // does so and still passes its checksum can only give the undamaged
    // content, which is what the codec must then hand out.
    void AgreeOrRecover(const Bytes& damaged, const Bytes& content, const std::string& what) {
        const auto size = static_cast<uint32_t>(content.size());
        for (uint32_t capacity : {size, size + kSlack}) {
            const Outcome reference = InflateWithZlib(damaged, capacity);
            const Outcome outcome = InflateWithCodec(m_codec, damaged, capacity);
            if (reference.inflated || !outcome.inflated) {
                ASSERT_EQ(outcome, reference) << what << ", capacity " << capacity;
            } else {
                ASSERT_EQ(outcome.bytes, content) << what << ", capacity " << capacity;
            }
        }
    }

    CCompressorZlib m_codec;
};

TEST_F(InflateDifferential, WholeAndTrailingGarbage) {
    for (const Layout& layout : kLayouts) {
        for (const Bytes& content : SampleContents()) {
            const auto size = static_cast<uint32_t>(content.size());
            Bytes block = Deflate(content, layout.level, layout.strategy);
            ASSERT_NO_FATAL_FAILURE(Agree(block, size, layout.name));
            EXPECT_EQ(InflateWithCodec(m_codec, block, size).bytes, content) << layout.name;
            for (const Bytes& tail : {Bytes {0}, Bytes(3, 0xFF), Bytes {0x78, 0x9C, 1, 2, 3}}) {
                Bytes padded = block;
                padded.insert(padded.end(), tail.begin(), tail.end());
                ASSERT_NO_FATAL_FAILURE(Agree(padded, size, std::string(layout.name) + " + tail"));
            }
        }
    }
}

TEST_F(InflateDifferential, EveryTruncation) {
    for (const Layout& layout : kLayouts) {
        for (const Bytes& content : SampleContents()) {
            const Bytes block = Deflate(content, layout.level, layout.strategy);
            for (size_t length = 0; length < block.size(); ++length) {
                const Bytes cut(block.begin(), block.begin() + static_cast<ptrdiff_t>(length));
                ASSERT_NO_FATAL_FAILURE(Agree(cut, static_cast<uint32_t>(content.size()),
                                              std::string(layout.name) + " cut to " +
                                                  std::to_string(length)));
            }
        }
    }
}

TEST_F(InflateDifferential, EverySingleBitFlip) {
    for (const Layout& layout : kLayouts) {
        for (const Bytes& content : SampleContents()) {
            const Bytes block = Deflate(content, layout.level, layout.strategy);
            for (size_t bit = 0; bit < block.size() * 8; ++bit) {
                Bytes flipped = block;
                flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
                ASSERT_NO_FATAL_FAILURE(AgreeOrRecover(
                    flipped, content, std::string(layout.name) + " bit " + std::to_string(bit)));
            }
        }
    }
}

// Header and code-table damage that a single flip rarely reaches: random
// bytes over the first part of real streams.
TEST_F(InflateDifferential, RandomisedHeadersAndCodeTables) {
    std::mt19937 random(11);
    for (const Layout& layout : kLayouts) {
        for (const Bytes& content : SampleContents()) {
            const Bytes block = Deflate(content, layout.level, layout.strategy);
            for (int round = 0; round < 300; ++round) {
                Bytes damaged = block;
                const size_t reach = std::min<size_t>(damaged.size(), 40);
                for (int hits = 1 + static_cast<int>(random() % 4); hits > 0; --hits) {
                    damaged[random() % reach] = static_cast<uint8_t>(random());
                }
                ASSERT_NO_FATAL_FAILURE(AgreeOrRecover(
                    damaged, content, std::string(layout.name) + " round " + std::to_string(round)));
            }
        }
    }
}

}  // namespace
}  // namespace lexstore
