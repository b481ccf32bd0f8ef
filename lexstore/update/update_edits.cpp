// The edits: appending entry data and adding, deleting and replacing
// records in memory, until a flush writes the index.
#include "update/search_engine_update.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace lexstore {

LexResult CSearchEngineUpdate::CheckWritable() const {
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    return m_isWritable != 0 ? LEX_OK : LEX_E_IO;
}

LexResult CSearchEngineUpdate::SetUserData(const void* data, uint32_t size) {
    if (const LexResult result = CheckWritable(); result != LEX_OK) return result;
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
    if (!copy) return LEX_E_OUTOFMEMORY;
    if (size != 0) std::memcpy(copy.get(), data, size);
    m_userData = std::move(copy);
    m_userDataSize = size;
    m_isDirty = 1;
    return LEX_OK;
}

// Appends data at the data file's end; offset receives where it starts.
// Finding the end and writing there are one step for every writer of the
// store, so two appends never land at the same offset: the system makes
// them one where it can, the append lock elsewhere.
LexResult CSearchEngineUpdate::AppendData(const void* data, uint32_t size, uint32_t* offset) {
    // A data file cut shorter than this writer knows it: bytes appended at
    // its end would be named by old records as well. The writer stays
    // refused until it opens the store again, since the bytes of a refused
    // append fill part of the gap. (Where the system appends in one step,
    // the cut is seen only once those bytes are written: asking the size
    // first would cost every append a system call.)
    const auto cut = [this] {
        m_dataEnd = UINT64_MAX;
        return LEX_E_INVALIDFILE;
    };
    uint64_t end = 0;
    if (size != 0 && m_dataFile.AppendsAtomically()) {
        // Bytes that land past what an offset can name stay unnamed.
        if (!m_dataFile.Append(data, size, &end) || end > UINT32_MAX) return LEX_E_IO;
        if (end < m_dataEnd) return cut();
    } else {
        RangeLock appending(m_dataFile, kAppendLockOffset);
        if (!appending.Held()) return LEX_E_IO;
        if (!m_dataFile.SeekEnd(&end) || end > UINT32_MAX) return LEX_E_IO;
        if (end < m_dataEnd) return cut();
        uint32_t written = 0;
        if (size != 0 && !m_dataFile.Write(data, size, &written)) return LEX_E_IO;
    }
    *offset = static_cast<uint32_t>(end);
    m_dataEnd = std::max(m_dataEnd, end + size);
    return LEX_OK;
}

LexResult CSearchEngineUpdate::AddEntry(const char16_t* key, uint32_t* index, const void* data, uint32_t size,
                                        uint32_t tag) {
    if (const LexResult result = CheckWritable(); result != LEX_OK) return result;
    if (key == nullptr) return LEX_E_INVALIDARG;
    const size_t length = std::char_traits<char16_t>::length(key);
    if (length >= kKeyUnits) return LEX_E_INVALIDARG;
    if (SharedComparator() == nullptr) return LEX_E_INVALIDFILE;
    if (HasIdenticalKey(key, length)) return LEX_E_DUPLICATE;
    const uint32_t at = Total();
    uint32_t dataOffset = 0;
    if (const LexResult result = AppendData(data, size, &dataOffset); result != LEX_OK) return result;
    try {
        m_added.push_back(std::u16string_view(key, length), tag, dataOffset, size);
        if (length != 0) m_addedKeys.Insert(std::u16string_view(m_added.back().key, length));
    } catch (const std::bad_alloc&) {
        if (Total() > at) m_added.pop_back();
        return LEX_E_OUTOFMEMORY;
    }
    *index = static_cast<uint32_t>(m_records.size() + m_added.size() - 1);
    m_header.maxKeyLength = std::max(m_header.maxKeyLength, static_cast<uint32_t>(length));
    m_header.maxEntrySize = std::max(m_header.maxEntrySize, size);
    m_isDirty = 1;
    return LEX_OK;
}

LexResult CSearchEngineUpdate::DeleteEntry(uint32_t index) {
    if (const LexResult result = CheckWritable(); result != LEX_OK) return result;
    char16_t* key = KeyAt(index);
    if (key == nullptr) return LEX_E_BADINDEX;
    if (key[0] != u'\0') {
        if (index < m_records.size()) {
            m_deletedFirstUnits[index] = key[0];
        } else {
            RemoveFromAddedOrder(static_cast<uint32_t>(index - m_records.size()));
            m_addedKeys.Erase(std::u16string_view(key));
        }
    }
    key[0] = u'\0';
    m_isDirty = 1;
    return LEX_OK;
}

LexResult CSearchEngineUpdate::ReplaceEntry(uint32_t index, const void* data, uint32_t size, uint32_t tag) {
    if (const LexResult result = CheckWritable(); result != LEX_OK) return result;
    return WithLiveRecord(index, [&](auto& record) {
        uint32_t offset = 0;
        if (const LexResult result = AppendData(data, size, &offset); result != LEX_OK) return result;
        record.dataOffset = offset;
        record.dataSize = size;
        record.tag = tag;
        m_header.maxEntrySize = std::max(m_header.maxEntrySize, size);
        m_isDirty = 1;
        return LEX_OK;
    });
}

}  // namespace lexstore
