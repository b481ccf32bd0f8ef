#include "general/stored_blocks.h"

#include <algorithm>
#include <new>

namespace lexstore {

void StoredBlocks::Attach(const uint32_t* offsets, uint32_t blockCount) {
    Reset();
    m_offsets = offsets;
    m_blockCount = blockCount;
}

void StoredBlocks::Reset() {
    m_offsets = nullptr;
    m_blockCount = 0;
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_first = m_end = 0;
    m_last = UINT32_MAX;
    m_inOrder = 0;
    m_readAhead = 0;
}

LexResult StoredBlocks::Fetch(platform::File& file, uint32_t block, const uint8_t** bytes, uint32_t* size) {
    if (m_offsets == nullptr || block >= m_blockCount) return LEX_E_INVALIDARG;
    m_inOrder = m_last != UINT32_MAX && block == m_last + 1 ? m_inOrder + 1 : 0;
    m_last = block;
    if (block < m_first || block >= m_end) {
        // The third block in a row starts reading ahead; each further read
        // of the run doubles what it takes.
        m_readAhead = m_inOrder < 2 ? 0 : std::clamp(2 * m_readAhead, kFirstReadAhead, kMostReadAhead);
        uint32_t end = block + 1;
        while (end < m_blockCount && m_offsets[end + 1] - m_offsets[block] <= m_readAhead) ++end;
        // A read ahead that fails (say, at a cut file's end) leaves the
        // verdict to the block's own read.
        if (end > block + 1 && Load(file, block, end) != LEX_OK) end = block + 1;
        if (end == block + 1) {
            if (const LexResult result = Load(file, block, end); result != LEX_OK) return result;
        }
    }
    *bytes = m_bytes.data() + (m_offsets[block] - m_offsets[m_first]);
    *size = m_offsets[block + 1] - m_offsets[block];
    return LEX_OK;
}

LexResult StoredBlocks::Load(platform::File& file, uint32_t first, uint32_t end) {
    m_first = m_end = 0;
    const uint32_t length = m_offsets[end] - m_offsets[first];
    try {
        m_bytes.resize(std::max<uint32_t>(length, 1));
    } catch (const std::bad_alloc&) {
        return LEX_E_OUTOFMEMORY;
    }
    if (!file.ReadAt(m_offsets[first], m_bytes.data(), length)) return LEX_E_IO;
    m_first = first;
    m_end = end;
    return LEX_OK;
}

}  // namespace lexstore
