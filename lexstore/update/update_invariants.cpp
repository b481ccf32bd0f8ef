// The check of the invariants that the design notes in
// search_engine_update.h state, for tests and asserts.
#include "update/search_engine_update.h"

#include <algorithm>
#include <vector>

namespace lexstore {

// Returns an empty string when every rule checked holds, or else a description of the first broken
// one. The checks run in a fixed order and stop at the first failure: the state of a closed
// engine, then the loaded records' order and their saved first units, then the bookkeeping of the
// added records, and last, for a writer only, where data ends.
std::string CSearchEngineUpdate::BrokenInvariant() const {
    if (m_isOpen == 0) {
        // A closed engine must be reset in full: no records, no added state, no user data, and
        // neither dirty nor writable.
        const bool reset = m_records.empty() && m_added.size() == 0 && m_addedOrder.empty() &&
                           m_addedInOrder == 0 && m_deletedFirstUnits.empty() && m_addedKeys.Size() == 0 &&
                           m_userDataSize == 0 && m_isDirty == 0 && m_isWritable == 0;
        return reset ? std::string() : "a closed engine keeps state";
    }
    if (m_isWritable == 0 && m_isDirty != 0) return "a reader is dirty";
    const CStringCompare* compare = SharedComparator();
    if (compare == nullptr) return "";  // nothing can be ordered or edited

    std::u16string scratch, nextScratch;
    // Each record is compared through SortingKey, so a deleted record still sorts by the key it
    // had. An empty table or a table with one record passes.
    for (size_t i = 0; i + 1 < m_records.size(); ++i) {
        if (compare->Compare(SortingKey(i, &scratch), SortingKey(i + 1, &nextScratch)) > 0) {
            return "loaded record " + std::to_string(i) + " sorts after the next";
        }
    }
    for (const auto& [index, unit] : m_deletedFirstUnits) {
        // SortingKey writes the saved unit back as the key's first unit. So each entry must name
        // an in-range loaded record whose key now starts with its terminator, and the saved unit
        // must not be zero.
        if (index >= m_records.size() || m_records[index].key[0] != u'\0' || unit == u'\0') {
            return "the saved first unit of loaded record " + std::to_string(index) + " is not of a deleted one";
        }
    }

    if (m_addedInOrder > m_added.size()) return "more added records in order than added";
    size_t live = 0, liveInOrder = 0;
    for (size_t position = 0; position < m_added.size(); ++position) {
        if (!IsLiveRecord(m_added[position])) continue;
        ++live;
        if (position < m_addedInOrder) ++liveInOrder;
        if (!m_addedKeys.Contains(m_added[position].key)) {
            return "added record " + std::to_string(position) + " is missing from the added keys";
        }
    }
    // Every live key was found in the set above, so the sizes must also be equal: three live added
    // records need exactly three keys.
    if (m_addedKeys.Size() != live) return "the added keys hold more than the live added records";
    // m_addedOrder must list exactly the live records among the positions already sorted in.
    if (m_addedOrder.size() != liveInOrder) return "the order does not hold every live added record in it";
    for (size_t i = 0; i < m_addedOrder.size(); ++i) {
        const uint32_t position = m_addedOrder[i];
        if (position >= m_addedInOrder || !IsLiveRecord(m_added[position])) {
            return "the order holds added record " + std::to_string(position) + ", which it should not";
        }
        if (i == 0) continue;
        const uint32_t previous = m_addedOrder[i - 1];
        const int32_t order = compare->Compare(m_added[previous].key, m_added[position].key);
        // Equal keys are allowed only with the older position first, as SortAdded's merge keeps
        // them. Equal keys at positions 4 then 2 fail.
        if (order > 0 || (order == 0 && previous >= position)) {
            return "added record " + std::to_string(position) + " is out of order";
        }
    }

    // The sum is taken in 64 bits. A live record at offset 100 with 20 bytes needs m_dataEnd to be
    // at least 120.
    if (m_isWritable != 0) {
        const auto ends = [this](const auto& record) {
            return IsLiveRecord(record) && uint64_t {record.dataOffset} + record.dataSize > m_dataEnd;
        };
        if (std::any_of(m_records.begin(), m_records.end(), ends) || m_added.CountIf(ends) != 0) {
            return "a record's data ends past what the writer knows of the data file";
        }
    }
    return "";
}

}  // namespace lexstore
