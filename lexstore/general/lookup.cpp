// Lookup and retrieval on an open compiled dictionary: the block cache, the
// logical-image reader, Find, GetKey, GetEntry and GetNeighbours.
#include "format/byte_order.h"
#include "general/file_reading.h"
#include "general/ip_address.h"
#include "general/search_engine_general.h"

#include <algorithm>
#include <cstring>

namespace lexstore {
namespace {

// Room a cache buffer has beyond one block, for codecs that overshoot.
constexpr uint32_t kBlockSlack = 1024;

}  // namespace

uint32_t CSearchEngineGeneral::LogicalBlockLength(uint32_t block) const {
    const uint64_t start = m_header.ImageBase() + uint64_t {block} * m_header.blockSize;
    return static_cast<uint32_t>(std::min<uint64_t>(m_header.blockSize, m_header.logicalEnd - start));
}

LexResult CSearchEngineGeneral::ReadCachedBlock(uint32_t block, uint32_t offset, uint32_t length,
                                                uint8_t* destination) {
    if (block >= m_blockCount || offset >= m_header.blockSize ||
        uint64_t {offset} + length > m_header.blockSize) {
        return LEX_E_INVALIDARG;
    }
    for (CacheSlot& slot : m_cache) {
        if (slot.block == static_cast<int32_t>(block)) {
            std::memcpy(destination, slot.buffer.get() + offset, length);
            return LEX_OK;
        }
    }

    // Replacement follows load time: the first empty slot, else the oldest
    // load (ages in unsigned arithmetic survive the tick counter's wrap).
    const uint32_t now = m_environment.clock.TickCount();
    CacheSlot* victim = nullptr;
    uint32_t oldest = 0;
    for (CacheSlot& slot : m_cache) {
        if (slot.block < 0) {
            victim = &slot;
            break;
        }
        const uint32_t age = now - slot.loadTick;
        if (victim == nullptr || age > oldest) {
            victim = &slot;
            oldest = age;
        }
    }
    // No block is longer than the image, however large the block size.
    const uint64_t capacity = std::min<uint64_t>(
        std::min<uint64_t>(m_header.blockSize, m_header.logicalEnd - m_header.ImageBase()) + kBlockSlack, UINT32_MAX);
    if (!victim->buffer) {
        victim->buffer = AllocateArray<uint8_t>(capacity);
        if (!victim->buffer) return LEX_E_OUTOFMEMORY;
    }

    const uint8_t* stored = nullptr;
    uint32_t storedSize = 0;
    if (const LexResult result = m_storedBlocks.Fetch(m_file, block, &stored, &storedSize); result != LEX_OK) {
        return result;
    }

    victim->block = -1;
    auto produced = static_cast<uint32_t>(capacity);
    m_codec->Decompress(stored, storedSize, victim->buffer.get(), &produced);
    // A block that inflates to less than its length would leave part of the
    // buffer unwritten: it is as damaged as one that does not inflate.
    if (produced == 0 || produced < LogicalBlockLength(block)) {
        // Nothing of a damaged block is kept, not even its stored bytes: the
        // next read goes to the file, which may have been mended meanwhile.
        m_storedBlocks.Forget();
        return LEX_E_INVALIDFILE;
    }
    victim->block = static_cast<int32_t>(block);
    victim->loadTick = now;
    std::memcpy(destination, victim->buffer.get() + offset, length);
    return LEX_OK;
}

LexResult CSearchEngineGeneral::ReadLogical(uint32_t address, uint32_t length,
                                            uint8_t* destination) {
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    const uint64_t base = m_header.ImageBase();
    if (address < base || uint64_t {address} + length > m_header.logicalEnd || length == 0) {
        return LEX_E_INVALIDARG;
    }
    const uint64_t relative = address - base;
    uint32_t block = static_cast<uint32_t>(relative / m_header.blockSize);
    uint32_t offset = static_cast<uint32_t>(relative % m_header.blockSize);
    while (length > 0) {
        const uint32_t piece = std::min(length, m_header.blockSize - offset);
        if (const LexResult result = ReadCachedBlock(block, offset, piece, destination); result != LEX_OK) {
            return result;
        }
        destination += piece;
        length -= piece;
        ++block;
        offset = 0;
    }
    return LEX_OK;
}

LexResult CSearchEngineGeneral::ReadNode(uint32_t treeOffset, TreeNode* node) {
    if (treeOffset >= m_header.treeSize) return LEX_E_INVALIDFILE;
    uint8_t bytes[kTreeNodeSize];
    if (const LexResult result = ReadLogical(m_header.treeStart + treeOffset, kTreeNodeSize, bytes);
        result != LEX_OK) {
        return result;
    }
    *node = ParseTreeNode(bytes);
    return LEX_OK;
}

// Follows first (or last) children down to a leaf. A damaged tree may loop;
// no honest path is longer than the tree has nodes.
LexResult CSearchEngineGeneral::DescendToEdgeLeaf(TreeNode* node, bool last) {
    for (uint32_t steps = m_header.treeSize / kTreeNodeSize + 1; !node->IsLeaf(); --steps) {
        if (steps == 0 || (last && node->count == 0)) return LEX_E_INVALIDFILE;
        const uint64_t child = uint64_t {node->Target()} + (last ? kTreeNodeSize * (node->count - 1u) : 0);
        if (child >= m_header.treeSize) return LEX_E_INVALIDFILE;
        if (const LexResult result = ReadNode(static_cast<uint32_t>(child), node); result != LEX_OK) {
            return result;
        }
    }
    return LEX_OK;
}

LexResult CSearchEngineGeneral::Find(char16_t* key, uint32_t* index, uint32_t* match) {
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    if (key == nullptr || index == nullptr || match == nullptr) return LEX_E_INVALIDARG;
    if (m_header.IsIpDictionary()) {
        if (const LexResult result = RewriteAddressKey(key); result != LEX_OK) return result;
    }
    const size_t keyLength = std::char_traits<char16_t>::length(key);

    TreeNode node {};
    if (const LexResult result = ReadNode(0, &node); result != LEX_OK) return result;
    for (size_t i = 0; i <= keyLength; ++i) {
        const uint32_t childrenAt = node.Target();
        if (childrenAt >= m_header.treeSize || node.count == 0) return LEX_E_INVALIDFILE;
        const uint32_t bytes = kTreeNodeSize * node.count;
        m_scratch.resize(std::max<size_t>(m_scratch.size(), bytes));
        if (const LexResult result = ReadLogical(m_header.treeStart + childrenAt, bytes, m_scratch.data());
            result != LEX_OK) {
            return result;
        }
        // The probe's character at i as a one-character string; the end of
        // the key is the empty string, as is a child's character 0.
        const char16_t* probe = key + i;
        const int32_t probeLength = i < keyLength ? 1 : 0;
        int32_t after = -1;
        int32_t equal = -1;
        for (uint32_t c = 0; c < node.count; ++c) {
            const char16_t character = ReadU16LE(m_scratch.data() + kTreeNodeSize * c);
            const int32_t order = m_foldingCollation->Compare(&character, character != 0 ? 1 : 0,
                                                              probe, probeLength);
            if (order == 0) {
                equal = static_cast<int32_t>(c);
                break;
            }
            if (order > 0 && after < 0) after = static_cast<int32_t>(c);
        }
        const uint32_t chosen = equal >= 0 ? static_cast<uint32_t>(equal)
                                : after >= 0 ? static_cast<uint32_t>(after)
                                             : node.count - 1u;
        node = ParseTreeNode(m_scratch.data() + kTreeNodeSize * chosen);
        if (equal < 0) {
            // No branch for this character: the nearest keys lie at the
            // edge of the first greater branch, or after the last one.
            if (const LexResult result = DescendToEdgeLeaf(&node, after < 0); result != LEX_OK) {
                return result;
            }
        }
        if (node.IsLeaf()) return ScanBucket(key, node.Target(), node.count, index, match);
    }
    // The end of the key led to an inner node: the tree is damaged.
    return LEX_E_INVALIDFILE;
}

LexResult CSearchEngineGeneral::ScanBucket(const char16_t* key, uint32_t offset, uint32_t count,
                                           uint32_t* index, uint32_t* match) {
    const uint32_t areaSize = m_header.keyAreaSize;
    if (offset > areaSize) return LEX_E_INVALIDFILE;
    // The window never needs to be larger than the key area; the product
    // of two header fields may not even fit 64 bits.
    const uint64_t recordBound = (uint64_t {m_header.maxKeyLength} + 3) * 2;
    const uint64_t records = std::max(count, m_header.minScanRecords);
    const uint64_t window = records > areaSize / recordBound ? uint64_t {areaSize} + 1 : records * recordBound;

    bool candidatePending = false;
    uint32_t candidate = 0;
    uint32_t position = offset;
    do {
        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(window, areaSize - position));
        const bool clipped = length < window;
        m_scratch.resize(std::max<size_t>(m_scratch.size(), length));
        if (const LexResult result = ReadLogical(m_header.keyAreaStart + position, length, m_scratch.data());
            result != LEX_OK) {
            return result;
        }
        const uint8_t* bytes = m_scratch.data();
        uint32_t at = 0;
        for (;;) {
            // A record counts only when it lies wholly in the window.
            m_keyScratch.clear();
            uint32_t end = at;
            while (end + 2 <= length && ReadU16LE(bytes + end) != 0) {
                m_keyScratch.push_back(static_cast<char16_t>(ReadU16LE(bytes + end)));
                end += 2;
            }
            if (end + 2 + kKeyRecordIndexSize > length) break;
            const uint32_t recordIndex = ReadU32LE(bytes + end + 2);
            const int32_t order = m_foldingCollation->Compare(m_keyScratch.c_str(), key);
            if (order > 0) {
                *index = candidatePending ? candidate : recordIndex;
                *match = candidatePending ? MatchIgnoringCase : MatchNearest;
                return LEX_OK;
            }
            if (order == 0) {
                if (m_exactCollation->Compare(m_keyScratch.c_str(), key) == 0) {
                    *index = recordIndex;
                    *match = MatchExact;
                    return LEX_OK;
                }
                if (!candidatePending) {
                    candidatePending = true;
                    candidate = recordIndex;
                }
            }
            at = end + 2 + kKeyRecordIndexSize;
        }
        if (candidatePending) {
            *index = candidate;
            *match = MatchIgnoringCase;
            return LEX_OK;
        }
        // A full window without one whole record means a key longer than
        // the header admits: the file is damaged, and reading on from the
        // same place would never end.
        if (!clipped && at == 0) return LEX_E_INVALIDFILE;
        if (clipped) break;
        position += at;
    } while (position < areaSize);

    *index = m_header.entryCount - 1;
    *match = MatchNearest;
    return LEX_OK;
}

LexResult CSearchEngineGeneral::ReadEntryRecord(uint32_t index, EntryRecord* record) {
    if (index >= m_header.entryCount) return LEX_E_BADINDEX;
    if (uint64_t {kEntryRecordSize} * index + kEntryRecordSize > m_header.entryTableSize) {
        return LEX_E_INVALIDFILE;
    }
    uint8_t bytes[kEntryRecordSize];
    if (const LexResult result = ReadLogical(m_header.entryTableStart + kEntryRecordSize * index,
                                             kEntryRecordSize, bytes);
        result != LEX_OK) {
        return result;
    }
    *record = ParseEntryRecord(bytes);
    return LEX_OK;
}

LexResult CSearchEngineGeneral::GetKey(uint32_t index, char16_t* buffer, uint32_t* size) {
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    EntryRecord record {};
    if (const LexResult result = ReadEntryRecord(index, &record); result != LEX_OK) return result;
    if (record.keyOffset >= m_header.keyAreaSize) return LEX_E_INVALIDFILE;
    const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(
        2 * uint64_t {m_header.maxKeyLength} + 2, m_header.keyAreaSize - record.keyOffset));
    m_scratch.resize(std::max<size_t>(m_scratch.size(), length));
    if (const LexResult result = ReadLogical(m_header.keyAreaStart + record.keyOffset, length, m_scratch.data());
        result != LEX_OK) {
        return result;
    }
    uint32_t units = 0;
    while (2 * units + 2 <= length && ReadU16LE(m_scratch.data() + 2 * units) != 0) ++units;
    // A key without its terminator in the bytes a key may take is damaged.
    if (2 * units + 2 > length) return LEX_E_INVALIDFILE;
    const uint32_t needed = 2 * units + 2;
    if (buffer != nullptr) {
        if (*size < needed) return LEX_E_BUFFERTOOSMALL;
        for (uint32_t u = 0; u <= units; ++u) buffer[u] = static_cast<char16_t>(ReadU16LE(m_scratch.data() + 2 * u));
    }
    *size = needed;
    return LEX_OK;
}

LexResult CSearchEngineGeneral::GetEntry(uint32_t index, void* buffer, uint32_t* size, uint32_t* tag) {
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    if (!m_header.IsIpDictionary()) return ReadEntryContent(index, buffer, size, tag);
    // Entries of IP-address dictionaries come with 32 bytes of room for the
    // address that replaces their placeholder.
    if (buffer != nullptr) {
        if (*size < kAddressRoom) return LEX_E_BUFFERTOOSMALL;
        *size -= kAddressRoom;
    }
    if (const LexResult result = ReadEntryContent(index, buffer, size, tag); result != LEX_OK) return result;
    // The room must still fit the 32-bit size.
    if (*size > UINT32_MAX - kAddressRoom) return LEX_E_INVALIDFILE;
    const uint32_t length = *size;
    *size += kAddressRoom;
    if (buffer == nullptr) return LEX_OK;
    // The room starts out cleared, so that a text stored without its
    // terminator, or no text at all, ends where the content does and not in
    // whatever the caller's buffer held.
    std::memset(static_cast<uint8_t*>(buffer) + length, 0, kAddressRoom);
    return PatchEntryText(m_lastAddress, *size, static_cast<uint8_t*>(buffer));
}

LexResult CSearchEngineGeneral::RewriteAddressKey(char16_t* key) {
    // The query is read in the ANSI code page, as typed.
    const int32_t needed = platform::ToMultiByte(platform::kCodePageAnsi, key, -1, nullptr, 0);
    std::string text;
    if (needed > 0) {
        text.resize(static_cast<size_t>(needed));
        if (platform::ToMultiByte(platform::kCodePageAnsi, key, -1, text.data(), needed) != needed) text.clear();
        text.resize(std::char_traits<char>::length(text.c_str()));
    }
    uint32_t address = 0;
    const bool known = needed > 0 && (ParseDottedQuad(text, &address) || ResolveHostName(text, &address));
    if (!known || !m_rangeBlock) return LEX_E_INVALIDARG;
    uint32_t range = 0, start = 0;
    if (const LexResult result = FindRange(m_rangeBlock.get(), m_rangeBlockSize, address, &range, &start);
        result != LEX_OK) {
        return result;
    }
    const std::string decimal = std::to_string(start);
    for (size_t i = 0; i <= decimal.size(); ++i) key[i] = i < decimal.size() ? static_cast<char16_t>(decimal[i]) : u'\0';
    m_lastAddress = address;
    return LEX_OK;
}

LexResult CSearchEngineGeneral::ReadEntryContent(uint32_t index, void* buffer, uint32_t* size, uint32_t* tag) {
    EntryRecord record {};
    if (const LexResult result = ReadEntryRecord(index, &record); result != LEX_OK) return result;
    // A record lies wholly inside the data area; an empty one may end it.
    const uint64_t head = uint64_t {record.dataOffset} + kDataHeadSize;
    if (head > m_header.dataAreaSize) return LEX_E_INVALIDFILE;
    uint8_t bytes[kDataHeadSize];
    if (const LexResult result = ReadLogical(m_header.dataAreaStart + record.dataOffset, kDataHeadSize, bytes);
        result != LEX_OK) {
        return result;
    }
    const uint32_t length = ReadU32LE(bytes);
    const uint32_t entryTag = ReadU32LE(bytes + 4);
    if (head + length > m_header.dataAreaSize) return LEX_E_INVALIDFILE;
    if (buffer != nullptr) {
        if (*size < length) return LEX_E_BUFFERTOOSMALL;
        // An empty entry is read by reading nothing.
        if (length != 0) {
            if (const LexResult result = ReadLogical(static_cast<uint32_t>(m_header.dataAreaStart + head), length,
                                                     static_cast<uint8_t*>(buffer));
                result != LEX_OK) {
                return result;
            }
        }
    }
    *size = length;
    *tag = entryTag;
    return LEX_OK;
}

LexResult CSearchEngineGeneral::GetNeighbours(uint32_t index, int32_t direction, int32_t* count,
                                              uint32_t* indexes) {
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    if (*count == 0) return LEX_OK;
    if (*count < 0) return LEX_E_INVALIDARG;
    // Nothing lies around an entry of an empty dictionary.
    if (m_header.entryCount == 0) {
        *count = 0;
        return LEX_OK;
    }
    index = std::min(index, m_header.entryCount - 1);
    const auto wanted = static_cast<uint32_t>(*count);
    uint32_t found = 0;
    if (direction == -1) {
        found = std::min(wanted, index);
        for (uint32_t i = 0; i < found; ++i) indexes[i] = index - found + i;
    } else if (direction == 1) {
        found = std::min(wanted, m_header.entryCount - 1 - index);
        for (uint32_t i = 0; i < found; ++i) indexes[i] = index + 1 + i;
    } else {
        return LEX_E_INVALIDARG;
    }
    *count = static_cast<int32_t>(found);
    return LEX_OK;
}

}  // namespace lexstore
