// The engine of updatable stores: a data file of appended entry data and its
// index file of records (IDX beside it).
//
// DESIGN NOTES
//
// States. An engine is closed (the constructor's state, which Close
// restores: no files, no records, every flag 0), open for reading, or open
// for writing. A reader's edits are refused. A writer is dirty from its
// first edit to the next flush that succeeds.
//
// Records. An entry's index names one record for as long as the store is
// open; a flush writes the file but moves nothing in memory.
//   - Loaded records (m_records), indexes 0 to n-1: the index file's record
//     table, sorted by the shared comparator when loaded. Their order never
//     changes afterwards: a deletion empties the key in place and keeps its
//     first unit in m_deletedFirstUnits, so that binary searches still see
//     the key where it sorts; a replacement changes only data and tag.
//   - Added records (m_added), indexes n and on, in the order they came.
//     Their keys lie in chunks that never move. A deletion empties the key.
//   - m_addedKeys holds exactly the keys of the live added records.
//   - m_addedOrder holds the live added records among the first
//     m_addedInOrder, by key in the comparator's order, records of equal
//     keys in the order they came. Records added since are sorted in by
//     SortAdded, which lookups and Flush run first.
//   - m_loadedKeys, once made (m_loadedKeysMade), points at the first live
//     loaded record of each key as it was then; a record deleted since has
//     an empty key, which the set never finds. Loading drops the set, since
//     the records move. m_loadedKeysRepeat says some key repeats, so that a
//     miss in the set is no proof of absence.
//   - A writer's m_dataEnd is at least the end of every record's data; an
//     append that finds the data file shorter sets it to UINT64_MAX, which
//     refuses every later append until the store is opened again.
//   - A writer's m_indexFingerprint is the fingerprint of the index file as
//     this engine loaded or last wrote it.
// BrokenInvariant checks all of these; tests call it after every step.
//
// Flush, with the function that does each step (update_flush.cpp):
//   1. Plan: SortAdded; PlanIndex makes the new header; SizePieceBuffer.
//   2. Lock: the flush lock, exclusive, through the gate (FlushLock).
//   3. Stale check: ReadIndexFile reads the index file and its fingerprint;
//      another writer's flush since gives LEX_E_CONFLICT. A data file cut
//      shorter than m_dataEnd gives LEX_E_INVALIDFILE.
//   4. Data sync: WriteIndex syncs the data file, so that every record of
//      the new index names data on the disk.
//   5. Journal: WriteIndex writes a whole index to the journal, the old one
//      when it is the smaller, else the new one (WriteIndexTo), and syncs it
//      and its folder.
//   6. Rewrite: WriteIndexTo over the index file in place, then a sync.
//   7. Remove: the journal is deleted and its folder synced; the lock goes.
// Whenever a flush stops, the index file holds the old index or the new
// one, or the journal holds one of them. Open settles what it finds
// (search_engine_update.cpp): a whole index with a journal beside it gives
// DiscardJournal; an index that does not load gives RecoverFromJournal,
// which a writer copies over the index file (WriteIndexFile).
//
// Files: search_engine_update.cpp (open, load, close, information),
// update_records.cpp (the records' order, lookups and reading queries),
// update_edits.cpp (appends and edits) and update_flush.cpp.
#pragma once

#include "collation/string_compare.h"
#include "platform/platform.h"
#include "service/search_engine.h"
#include "update/index_format.h"
#include "update/key_set.h"
#include "update/record_table.h"
#include "update/store_locks.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexstore {

class CSearchEngineUpdate final : public CSearchEngine {
public:
    // Files are reached through the environment's file system, and waits
    // for another writer's locks are timed by its clock.
    explicit CSearchEngineUpdate(const platform::Environment& environment = {});
    ~CSearchEngineUpdate() override;
    CSearchEngineUpdate(const CSearchEngineUpdate&) = delete;
    CSearchEngineUpdate& operator=(const CSearchEngineUpdate&) = delete;

    LexResult Open(const char16_t* path, uint32_t access) override;
    LexResult Close() override;
    LexResult GetInfo(StoreInfo* info) override;
    LexResult GetUserData(void* buffer, uint32_t* size) override;
    LexResult Find(char16_t* key, uint32_t* index, uint32_t* match) override;
    LexResult GetKey(uint32_t index, char16_t* buffer, uint32_t* size) override;
    LexResult GetEntry(uint32_t index, void* buffer, uint32_t* size, uint32_t* tag) override;
    LexResult GetNeighbours(uint32_t index, int32_t direction, int32_t* count,
                            uint32_t* indexes) override;
    LexResult FindSimilar(const char16_t* query, uint32_t start, int32_t direction,
                          int32_t* count, uint32_t* indexes) override;
    LexResult FindWildcard(const char16_t* pattern, uint32_t start, int32_t direction,
                           int32_t* count, uint32_t* indexes) override;
    LexResult SetUserData(const void* data, uint32_t size) override;
    LexResult AddEntry(const char16_t* key, uint32_t* index, const void* data, uint32_t size,
                       uint32_t tag) override;
    LexResult DeleteEntry(uint32_t index) override;
    LexResult ReplaceEntry(uint32_t index, const void* data, uint32_t size, uint32_t tag) override;
    LexResult Flush() override;
    LexResult Reserved() override;

    // The comparator every store of the process orders its keys with, and
    // how many engines share it; for tests.
    static const CStringCompare* SharedComparator();
    static int32_t InstanceCount();

    // The id the next store this engine creates gets, instead of one drawn
    // from the clock: a store made with a given id is the same file on every
    // run (lexedit's create takes one).
    void SetNewStoreId(uint32_t storeId) { m_newStoreId = storeId; }

    // The first of the invariants in the design notes above that does not
    // hold, in words; empty when all hold. It reads every record: for tests
    // and for asserts at the steps that read every record anyway.
    std::string BrokenInvariant() const;

private:
    bool HasIdenticalKey(const char16_t* key, size_t length);
    void SortAdded();
    void RemoveFromAddedOrder(uint32_t position);
    LexResult OpenFiles(const char16_t* path, uint32_t access);
    LexResult CreateStore(bool resuming);
    bool CreationCutShort() const;
    LexResult LoadExisting();
    LexResult LoadForWriting();
    LexResult LoadStore(platform::File& source);
    LexResult DiscardJournal();
    LexResult RecoverFromJournal(LexResult indexResult);
    bool WriteIndexFile(const ByteBuffer& content);
    LexResult PlanIndex(IndexHeader* header) const;
    bool SizePieceBuffer(const IndexHeader& header, ByteBuffer* piece) const;
    bool ForEachIndexPiece(const IndexHeader& header, ByteBuffer* buffer,
                           const std::function<bool(const uint8_t*, size_t)>& take) const;
    bool WriteIndexTo(platform::File& file, IndexHeader* header, ByteBuffer* piece, uint64_t* fingerprint) const;
    static bool WriteFrom0(platform::File& file);
    static constexpr int32_t kOrderUnknown = INT32_MIN;
    enum class LoadedKey { Absent, Present, Unsure };
    LoadedKey FindLoadedKey(std::u16string_view key, size_t* at);
    void DropLoadedKeys();
    size_t FirstLoadedNotBefore(const char16_t* key, size_t low, int32_t* order = nullptr) const;
    const char16_t* SortingKey(size_t index, std::u16string* scratch) const;
    LexResult WriteIndex(IndexHeader* header, ByteBuffer* piece, const ByteBuffer& previous);
    bool ReadIndexFile(uint64_t keepBelow, uint64_t* fingerprint, ByteBuffer* kept);
    void SortRecords();
    bool SortBySortKeys(std::vector<uint32_t>::iterator first, std::vector<uint32_t>::iterator last);
    uint32_t Total() const;
    char16_t* KeyAt(uint32_t index);
    template <class Use>
    LexResult WithLiveRecord(uint32_t index, Use use);
    LexResult CheckWritable() const;
    LexResult AppendData(const void* data, uint32_t size, uint32_t* offset);

    platform::Environment m_environment;
    platform::File m_dataFile {m_environment};
    platform::File m_indexFile {m_environment};
    int32_t m_isOpen = 0;
    int32_t m_isDirty = 0;
    int32_t m_isWritable = 0;
    IndexHeader m_header {};
    RecordTable m_records;
    std::unique_ptr<uint8_t[]> m_userData;
    uint32_t m_userDataSize = 0;
    AddedRecords m_added;
    // The keys of the live added records, for the duplicate check of every
    // add; they point into m_added's key store, where keys never move.
    KeySet m_addedKeys;
    // The loaded records' keys as they were loaded, for lookups of a key as
    // it stands; they point into m_records. Made by the first lookup after
    // the records are loaded and sorted, and dropped whenever they move.
    KeySet m_loadedKeys;
    bool m_loadedKeysMade = false;
    bool m_loadedKeysRepeat = false;  // some loaded record has the key of one before it
    // The live added records by key in the comparator's order, records of
    // equal keys in the order they were added. Only lookups and Flush need
    // it, so the records added since are sorted in when one of them comes.
    std::vector<uint32_t> m_addedOrder;
    size_t m_addedInOrder = 0;  // added records up to here are in m_addedOrder
    // The first unit of each deleted loaded record's key, which deletion
    // clears, so that the sorted table can still be searched.
    std::map<uint32_t, char16_t> m_deletedFirstUnits;
    std::u16string m_journalPath;
    // A writer's fingerprint of the index file as it last loaded or wrote
    // it: another writer's flush since then changes it.
    uint64_t m_indexFingerprint = 0;
    // A writer's least length of the data file: as it found it, with all
    // the data its records name, and its own appends. A data file shorter
    // than this was cut by another program, and bytes appended there would
    // be named by old records too.
    uint64_t m_dataEnd = 0;
    std::optional<uint32_t> m_newStoreId;
};

// Calls use with the live record at index, a loaded IndexRecord or an
// AddedRecord: both have a key, a tag and the data's offset and size.
// LEX_E_BADINDEX for an index out of range or deleted.
template <class Use>
LexResult CSearchEngineUpdate::WithLiveRecord(uint32_t index, Use use) {
    if (index < m_records.size()) {
        return IsLiveRecord(m_records[index]) ? use(m_records[index]) : LEX_E_BADINDEX;
    }
    if (index - m_records.size() < m_added.size()) {
        AddedRecord& record = m_added[index - m_records.size()];
        return IsLiveRecord(record) ? use(record) : LEX_E_BADINDEX;
    }
    return LEX_E_BADINDEX;
}

}  // namespace lexstore
