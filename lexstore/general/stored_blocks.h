// The stored (compressed) bytes of a dictionary's blocks, fetched from its
// file for the block cache to inflate.
#pragma once

#include "platform/platform.h"
#include "service/search_engine.h"

#include <cstdint>
#include <vector>

namespace lexstore {

// Blocks fetched one after another in file order are read ahead, in one
// read that grows while the order holds, as a scan over the key area asks
// for them; a block fetched out of order is read alone, so that a random
// lookup reads no more than the one block it inflates.
class StoredBlocks {
public:
    // offsets: blockCount + 1 ascending file offsets, block i lying from
    // offsets[i] up to offsets[i + 1]. Both outlive this object's use.
    void Attach(const uint32_t* offsets, uint32_t blockCount);
    void Reset();

    // The stored bytes of block: *bytes points to *size of them, valid until
    // the next Fetch or Reset.
    LexResult Fetch(platform::File& file, uint32_t block, const uint8_t** bytes, uint32_t* size);
    // Drops the bytes read so far, so that the next Fetch reads the file.
    void Forget() { m_first = m_end = 0; }

private:
    // The first file read of a run in order, and the most any read takes.
    static constexpr uint32_t kFirstReadAhead = 64 * 1024;
    static constexpr uint32_t kMostReadAhead = 1024 * 1024;

    LexResult Load(platform::File& file, uint32_t first, uint32_t end);

    const uint32_t* m_offsets = nullptr;
    uint32_t m_blockCount = 0;
    // The blocks [m_first, m_end) whose bytes m_bytes holds.
    std::vector<uint8_t> m_bytes;
    uint32_t m_first = 0;
    uint32_t m_end = 0;
    // The last block fetched, how many fetches in a row each asked for the
    // block after the one before, and the size of the last read ahead.
    uint32_t m_last = UINT32_MAX;
    uint32_t m_inOrder = 0;
    uint32_t m_readAhead = 0;
};

}  // namespace lexstore
