// Sharing data records between entries, and placing each on the block grid.
#include "lexbuild/data_records.h"

#include "format/dictionary_format.h"
#include "lexbuild/writer_support.h"

#include <bit>
#include <functional>
#include <string_view>

namespace lexbuild {

DataRecordPool::DataRecordPool(const EntrySource& source, uint32_t blockSize, Layout* layout)
    : m_source(source), m_blockSize(blockSize), m_layout(*layout), m_slots(std::bit_ceil(2 * source.Count() + 1), 0) {
    m_records.reserve(source.Count());
}

uint64_t DataRecordPool::Place(uint32_t entry, const std::vector<uint8_t>& content) {
    const uint32_t tag = m_source.Tag(entry);
    const std::string_view bytes(reinterpret_cast<const char*>(content.data()), content.size());
    const size_t hash = std::hash<std::string_view> {}(bytes) ^ tag;
    const size_t mask = m_slots.size() - 1;
    size_t slot = hash & mask;
    for (; m_slots[slot] != 0; slot = (slot + 1) & mask) {
        const Record& record = m_records[m_slots[slot] - 1];
        if (record.hash != hash || record.size != content.size() || m_source.Tag(record.entry) != tag) continue;
        m_source.Content(record.entry, &m_scratch);
        if (m_scratch == content) return record.offset;
    }
    const uint64_t size = lexstore::kDataHeadSize + content.size();
    const uint64_t offset = OffsetFor(size);
    m_records.push_back({entry, static_cast<uint32_t>(content.size()), offset, hash});
    m_slots[slot] = static_cast<uint32_t>(m_records.size());
    m_layout.records.push_back({entry, offset});
    m_layout.dataSize = offset + size;
    m_lastIsEmpty = content.empty();
    return offset;
}

// A record goes after the one before, unless it would then cross more block
// ends than it must: it then starts the next block, so that reading an entry
// inflates as few blocks as its size allows. The gap is zeros, which cost
// next to nothing compressed.
uint64_t DataRecordPool::OffsetFor(uint64_t size) const {
    const uint64_t next = m_layout.dataAt + m_layout.dataSize;
    const uint64_t fewest = (size + m_blockSize - 1) / m_blockSize;
    const uint64_t here = (next % m_blockSize + size + m_blockSize - 1) / m_blockSize;
    return (here > fewest ? RoundUp(next, m_blockSize) : next) - m_layout.dataAt;
}

}  // namespace lexbuild
