// The records and their order: lookups over the sorted loaded records and
// the added records kept in the same order, and the reading queries.
#include "update/search_engine_update.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace lexstore {

uint32_t CSearchEngineUpdate::Total() const { return static_cast<uint32_t>(m_records.size() + m_added.size()); }

// The key of the record at index, loaded or added (empty when deleted), or
// null for an index out of range.
char16_t* CSearchEngineUpdate::KeyAt(uint32_t index) {
    if (index < m_records.size()) return m_records[index].key;
    if (index - m_records.size() < m_added.size()) return m_added[index - m_records.size()].key;
    return nullptr;
}

// The loaded records are sorted by the comparator, so the first one that
// does not order before the probe is found by binary search, and the added
// records are kept in the same order; the answers are those of scanning
// both tables record by record.
LexResult CSearchEngineUpdate::Find(char16_t* key, uint32_t* index, uint32_t* match) {
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    if (key == nullptr || std::char_traits<char16_t>::length(key) >= kKeyUnits) return LEX_E_INVALIDARG;
    if (SharedComparator() == nullptr) return LEX_E_INVALIDFILE;
    const CStringCompare& compare = *SharedComparator();
    try {
        SortAdded();
    } catch (const std::bad_alloc&) {
        return LEX_E_OUTOFMEMORY;
    }
    const std::u16string_view probe(key);

    // Deleted records keep an empty key; they match nothing, not even an
    // empty probe. Deleted added records are out of the order already.
    bool candidate = false;
    uint32_t candidateIndex = 0;
    const auto first = std::lower_bound(
        m_addedOrder.begin(), m_addedOrder.end(), key,
        [&](uint32_t position, const char16_t* k) { return compare.Compare(m_added[position].key, k) < 0; });
    const auto last = std::upper_bound(
        first, m_addedOrder.end(), key,
        [&](const char16_t* k, uint32_t position) { return compare.Compare(m_added[position].key, k) > 0; });
    for (auto it = first; it != last; ++it) {
        const AddedRecord& record = m_added[*it];
        const auto at = static_cast<uint32_t>(m_records.size() + *it);
        if (probe == record.key) {
            *index = at;
            *match = MatchExact;
            return LEX_OK;
        }
        if (!candidate) {
            candidate = true;
            candidateIndex = at;
        }
    }

    // Most lookups are of a key as it stands, which the loaded keys' set
    // finds without the search.
    if (size_t at = 0; FindLoadedKey(probe, &at) == LoadedKey::Present) {
        *index = static_cast<uint32_t>(at);
        *match = MatchExact;
        return LEX_OK;
    }
    int32_t orderAtLow = kOrderUnknown;
    const size_t low = FirstLoadedNotBefore(key, 0, &orderAtLow);
    for (size_t i = low; i < m_records.size(); ++i) {
        const IndexRecord& record = m_records[i];
        if (record.key[0] == u'\0') continue;
        const int32_t order = i == low && orderAtLow != kOrderUnknown ? orderAtLow : compare.Compare(record.key, key);
        if (order == 0 && probe == record.key) {
            *index = static_cast<uint32_t>(i);
            *match = MatchExact;
            return LEX_OK;
        }
        if (order == 0 && !candidate) {
            candidate = true;
            candidateIndex = static_cast<uint32_t>(i);
        } else if (order > 0) {
            *index = candidate ? candidateIndex : static_cast<uint32_t>(i);
            *match = candidate ? MatchIgnoringCase : MatchNearest;
            return LEX_OK;
        }
    }
    if (!candidate) return LEX_E_NOTFOUND;
    *index = candidateIndex;
    *match = MatchIgnoringCase;
    return LEX_OK;
}

// Whether a live record has exactly this key: all that an add must know,
// and it needs no order among the added records.
bool CSearchEngineUpdate::HasIdenticalKey(const char16_t* key, size_t length) {
    if (length == 0) return false;  // the key of a deleted record
    const std::u16string_view probe(key, length);
    if (m_addedKeys.Contains(probe)) return true;
    size_t at = 0;
    switch (FindLoadedKey(probe, &at)) {
    case LoadedKey::Present: return true;
    case LoadedKey::Absent: return false;
    case LoadedKey::Unsure: break;
    }
    // Only a store that repeats a key, or a set that could not be made,
    // comes this far.
    for (size_t i = FirstLoadedNotBefore(key, 0); i < m_records.size(); ++i) {
        const IndexRecord& record = m_records[i];
        if (record.key[0] == u'\0') continue;
        const int32_t order = SharedComparator()->Compare(record.key, key);
        if (order > 0) break;
        if (order == 0 && probe == record.key) return true;
    }
    return false;
}

// Whether a live loaded record has exactly key, by the set of the loaded
// keys: Present with its index in at, Absent, or Unsure when the set cannot
// be made, or when the store repeats a key, since the set holds only the
// first of each. A deleted record's key starts with its terminator now, so
// the set never finds it.
CSearchEngineUpdate::LoadedKey CSearchEngineUpdate::FindLoadedKey(std::u16string_view key, size_t* at) {
    if (!m_loadedKeysMade) {
        size_t keyed = 0;
        try {
            m_loadedKeys.Reserve(m_records.size());
            for (const IndexRecord& record : m_records) {
                if (record.key[0] == u'\0') continue;
                m_loadedKeys.Insert(std::u16string_view(record.key));
                ++keyed;
            }
        } catch (const std::bad_alloc&) {
            m_loadedKeys.Clear();
            return LoadedKey::Unsure;
        }
        m_loadedKeysMade = true;
        m_loadedKeysRepeat = m_loadedKeys.Size() != keyed;
    }
    const char16_t* found = m_loadedKeys.Lookup(key);
    if (found == nullptr) return m_loadedKeysRepeat ? LoadedKey::Unsure : LoadedKey::Absent;
    // A key lies at the start of its record.
    *at = static_cast<size_t>(reinterpret_cast<const IndexRecord*>(found) - m_records.data());
    return LoadedKey::Present;
}

void CSearchEngineUpdate::DropLoadedKeys() {
    m_loadedKeys.Clear();
    m_loadedKeysMade = false;
}

// Sorts the records added since the last lookup or flush in among those
// already in order: the new ones alone, then one merge, which keeps the
// older of equal keys first.
void CSearchEngineUpdate::SortAdded() {
    if (m_addedInOrder == m_added.size()) return;
    const auto before = [this](uint32_t a, uint32_t b) {
        return SharedComparator()->Compare(m_added[a].key, m_added[b].key) < 0;
    };
    m_addedOrder.reserve(m_addedOrder.size() + (m_added.size() - m_addedInOrder));
    const auto sorted = static_cast<std::ptrdiff_t>(m_addedOrder.size());
    for (size_t position = m_addedInOrder; position < m_added.size(); ++position) {
        if (m_added[position].key[0] != u'\0') m_addedOrder.push_back(static_cast<uint32_t>(position));
    }
    if (!SortBySortKeys(m_addedOrder.begin() + sorted, m_addedOrder.end())) {
        std::stable_sort(m_addedOrder.begin() + sorted, m_addedOrder.end(), before);
    }
    std::inplace_merge(m_addedOrder.begin(), m_addedOrder.begin() + sorted, m_addedOrder.end(), before);
    m_addedInOrder = m_added.size();
    assert(BrokenInvariant().empty());
}

// Sorts added records' positions, records of equal keys in the order they
// came, by the comparator's sort keys: one key per record instead of a
// comparison per pair. Each key's first eight bytes, as one number, decide
// most comparisons without reaching into the keys. False, with the
// positions as they were, when the comparator has no sort keys.
bool CSearchEngineUpdate::SortBySortKeys(std::vector<uint32_t>::iterator first, std::vector<uint32_t>::iterator last) {
    struct Keyed {
        uint64_t head;    // the key's first eight bytes, big-endian, zero-padded
        uint32_t offset;  // where the key lies in keys
        uint32_t length;
        uint32_t arrival;  // breaks ties, which keeps equal keys in order
    };
    const auto count = static_cast<size_t>(last - first);
    std::string keys;
    std::vector<Keyed> keyed;
    keyed.reserve(count);
    std::string key;
    for (auto it = first; it != last; ++it) {
        if (!SharedComparator()->SortKey(m_added[*it].key, &key) || keys.size() + key.size() > UINT32_MAX) {
            return false;
        }
        uint64_t head = 0;
        for (size_t i = 0; i < 8; ++i) {
            head = head << 8 | (i < key.size() ? static_cast<uint8_t>(key[i]) : 0u);
        }
        keyed.push_back({head, static_cast<uint32_t>(keys.size()), static_cast<uint32_t>(key.size()),
                         static_cast<uint32_t>(keyed.size())});
        keys += key;
    }
    // Heads compare as the keys' first eight bytes do, unsigned; where they
    // tie, the whole keys decide (std::char_traits<char> compares bytes as
    // unsigned char), and then the order of arrival.
    const std::string_view all(keys);
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.head != b.head) return a.head < b.head;
        const int order = all.substr(a.offset, a.length).compare(all.substr(b.offset, b.length));
        return order != 0 ? order < 0 : a.arrival < b.arrival;
    });
    std::vector<uint32_t> positions(first, last);
    for (size_t i = 0; i < count; ++i) first[static_cast<std::ptrdiff_t>(i)] = positions[keyed[i].arrival];
    return true;
}

// An added record that is deleted leaves the order while its key still
// tells where it stands.
void CSearchEngineUpdate::RemoveFromAddedOrder(uint32_t position) {
    if (position >= m_addedInOrder) return;
    const char16_t* key = m_added[position].key;
    auto it = std::lower_bound(m_addedOrder.begin(), m_addedOrder.end(), key,
                               [this](uint32_t p, const char16_t* k) {
                                   return SharedComparator()->Compare(m_added[p].key, k) < 0;
                               });
    while (it != m_addedOrder.end() && *it != position) ++it;
    if (it != m_addedOrder.end()) m_addedOrder.erase(it);
}

// The first loaded record from low on whose key does not order before key.
// Deleted loaded records still sort by the key they had. From a low above
// 0 (the merge of a flush, which moves forward through the records) it
// looks ahead in growing steps first, so that a few added records cost a
// few comparisons each and many cost about one. When order is given, it
// receives how the found record's key compared with key, if the search
// compared them, so that callers need not ask again; kOrderUnknown if not.
size_t CSearchEngineUpdate::FirstLoadedNotBefore(const char16_t* key, size_t low, int32_t* order) const {
    std::u16string scratch;
    size_t high = m_records.size();
    int32_t orderAtHigh = kOrderUnknown;
    auto before = [&](size_t i) {
        const int32_t compared = SharedComparator()->Compare(SortingKey(i, &scratch), key);
        if (compared >= 0) orderAtHigh = compared;  // i becomes high
        return compared < 0;
    };
    if (low != 0) {
        for (size_t step = 1; low < high; step *= 2) {
            const size_t ahead = std::min(low + step - 1, high - 1);
            if (!before(ahead)) {
                high = ahead;
                break;
            }
            low = ahead + 1;
        }
    }
    // The records are far apart, so most probes wait on memory: the keys
    // the next step may read, one in each half, are asked for meanwhile.
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        __builtin_prefetch(m_records[low + (middle - low) / 2].key);
        if (middle + 1 < high) __builtin_prefetch(m_records[middle + 1 + (high - middle - 1) / 2].key);
        if (before(middle)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (order != nullptr) *order = low < m_records.size() ? orderAtHigh : kOrderUnknown;
    return low;
}

// The key the loaded record at index sorts by: its own, or for a record
// deleted since it was loaded, the key it had (in scratch).
const char16_t* CSearchEngineUpdate::SortingKey(size_t index, std::u16string* scratch) const {
    const char16_t* key = m_records[index].key;
    if (key[0] != u'\0') return key;
    const auto saved = m_deletedFirstUnits.find(static_cast<uint32_t>(index));
    if (saved == m_deletedFirstUnits.end()) return key;  // loaded without a key
    scratch->assign(key, kKeyUnits);
    (*scratch)[0] = saved->second;
    return scratch->c_str();
}

LexResult CSearchEngineUpdate::GetKey(uint32_t index, char16_t* buffer, uint32_t* size) {
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    return WithLiveRecord(index, [&](const auto& record) {
        const auto units = static_cast<uint32_t>(std::char_traits<char16_t>::length(record.key) + 1);
        if (buffer != nullptr) {
            if (*size < 2 * units) return LEX_E_BUFFERTOOSMALL;
            std::char_traits<char16_t>::copy(buffer, record.key, units);
        }
        *size = 2 * units;
        return LEX_OK;
    });
}

LexResult CSearchEngineUpdate::GetEntry(uint32_t index, void* buffer, uint32_t* size, uint32_t* tag) {
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    return WithLiveRecord(index, [&](const auto& record) {
        // Data said to lie past the data file's end means a damaged index. It
        // is caught where the size is first reported, before a caller
        // allocates it.
        uint64_t fileSize = 0;
        if (!m_dataFile.Size(&fileSize)) return LEX_E_IO;
        if (uint64_t {record.dataOffset} + record.dataSize > fileSize) return LEX_E_INVALIDFILE;
        if (buffer != nullptr) {
            if (*size < record.dataSize) return LEX_E_BUFFERTOOSMALL;
            if (record.dataSize != 0 &&
                !m_dataFile.ReadAt(record.dataOffset, static_cast<uint8_t*>(buffer), record.dataSize)) {
                return LEX_E_IO;
            }
        }
        *size = record.dataSize;
        *tag = record.tag;
        return LEX_OK;
    });
}

LexResult CSearchEngineUpdate::GetNeighbours(uint32_t index, int32_t direction, int32_t* count,
                                             uint32_t* indexes) {
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    if (*count <= 0) return LEX_E_INVALIDARG;
    const uint32_t total = Total();
    if (index >= total) return LEX_E_BADINDEX;
    if (direction != 1 && direction != -1) return LEX_E_INVALIDARG;
    int32_t found = 0;
    for (uint32_t i = index; found < *count;) {
        if (direction == 1 ? i + 1 >= total : i == 0) break;
        i = direction == 1 ? i + 1 : i - 1;
        if (const char16_t* key = KeyAt(i); key != nullptr && key[0] != u'\0') indexes[found++] = i;
    }
    if (direction == -1) std::reverse(indexes, indexes + found);
    *count = found;
    return LEX_OK;
}

// Pattern searches belong to compiled dictionaries.
LexResult CSearchEngineUpdate::FindSimilar(const char16_t*, uint32_t, int32_t, int32_t*, uint32_t*) {
    return LEX_E_NOTSUPPORTED;
}

LexResult CSearchEngineUpdate::FindWildcard(const char16_t*, uint32_t, int32_t, int32_t*, uint32_t*) {
    return LEX_E_NOTSUPPORTED;
}
LexResult CSearchEngineUpdate::Reserved() { return LEX_E_NOTSUPPORTED; }

}  // namespace lexstore
