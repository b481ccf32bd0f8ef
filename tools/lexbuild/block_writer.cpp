// Storing the image block by block: the codec, the level of each area, and the size table.
#include "lexbuild/block_writer.h"

#include "format/byte_order.h"
#include "format/compressor.h"
#include "lexbuild/writer_support.h"

#include <zlib.h>

#include <algorithm>

namespace lexbuild {

// m_count is the image size divided by the block size, rounded up: 10000 bytes in 4096-byte blocks
// gives 3 blocks and a 12-byte table, 4 bytes each. m_packed is sized by compressBound, so one
// block's zlib output always fits.
BlockWriter::BlockWriter(const BuildOptions& options, uint64_t imageSize, ByteSink* sink)
    : m_options(options),
      m_sink(*sink),
      m_count((imageSize + options.blockSize - 1) / options.blockSize),
      m_table(static_cast<size_t>(4 * m_count)),
      m_packed(compressBound(options.blockSize)) {
    m_block.reserve(options.blockSize);
}

bool BlockWriter::Start() {
    // The zeroed placeholder's position is kept so that Finish can overwrite it once the sizes are
    // known. Start must come before any Add.
    m_tableAt = m_sink.Size();
    return m_sink.Append(m_table.data(), m_table.size());
}

bool BlockWriter::Add(const uint8_t* bytes, size_t size, std::string* error) {
    while (size > 0) {
        // At most the rest of the current block is taken. A full block is stored at once, so
        // m_block never grows past blockSize.
        const size_t take = std::min<size_t>(size, m_options.blockSize - m_block.size());
        m_block.insert(m_block.end(), bytes, bytes + take);
        bytes += take;
        size -= take;
        m_added += take;
        if (m_block.size() == m_options.blockSize && !Store(error)) return false;
    }
    return true;
}

bool BlockWriter::PadTo(uint64_t offset, std::string* error) {
    static const uint8_t kZeros[4096] = {};
    // Nothing is added when offset is at or behind what was already added.
    while (m_added < offset) {
        if (!Add(kZeros, static_cast<size_t>(std::min<uint64_t>(sizeof kZeros, offset - m_added)), error)) {
            return false;
        }
    }
    return true;
}

bool BlockWriter::Finish(uint64_t* storedSize, std::string* error) {
    if (!m_block.empty() && !Store(error)) return false;
    // Fewer blocks than planned means the image came out shorter than imageSize.
    if (m_stored != m_count) {
        *error = "the image came out " + std::to_string(m_stored) + " blocks long instead of " +
                 std::to_string(m_count);
        return false;
    }
    if (!m_sink.Overwrite(m_tableAt, m_table.data(), m_table.size())) return Unwritable(error);
    *storedSize = m_sink.Size() - m_tableAt;
    return true;
}

// Stores the block gathered so far and notes its stored size in the table.
bool BlockWriter::Store(std::string* error) {
    if (m_stored == m_count) {
        *error = "the image is longer than its areas";
        return false;
    }
    size_t packedSize = 0;
    if (!Pack(&packedSize)) {
        *error = "block " + std::to_string(m_stored) + " could not be compressed";
        return false;
    }
    // Each block's stored size is a 32-bit little-endian value at 4 times its number.
    lexstore::WriteU32LE(m_table.data() + 4 * m_stored, static_cast<uint32_t>(packedSize));
    if (!m_sink.Append(m_packed.data(), packedSize)) return Unwritable(error);
    ++m_stored;
    // Progress is reported at blocks 1, 65, 129 and so on, and at the last.
    if ((m_stored & 63) == 1 || m_stored == m_count) ReportProgress(m_options, "compressing", m_stored, m_count);
    m_block.clear();
    return true;
}

// The level set for the area the block at image offset blockAt begins in.
int BlockWriter::LevelOf(uint64_t blockAt) const {
    int level = Z_DEFAULT_COMPRESSION;
    // Among the offsets at or before blockAt, the level added last wins. Calls in rising offset
    // order therefore give consecutive areas.
    for (const auto& [from, levelFrom] : m_levels) {
        if (from <= blockAt) level = levelFrom;
    }
    return level;
}

// The block with the codec into m_packed.
bool BlockWriter::Pack(size_t* packedSize) {
    // Other codecs store the block unchanged.
    if (m_options.codec != lexstore::kCodecZlib) {
        std::copy(m_block.begin(), m_block.end(), m_packed.begin());
        *packedSize = m_block.size();
        return true;
    }
    uLongf capacity = m_packed.size();
    const int level = LevelOf(m_stored * m_options.blockSize);
    if (compress2(m_packed.data(), &capacity, m_block.data(), m_block.size(), level) != Z_OK) return false;
    *packedSize = capacity;
    return true;
}

bool BlockWriter::Unwritable(std::string* error) const {
    *error = m_sink.WriteFailure();
    return false;
}

}  // namespace lexbuild
