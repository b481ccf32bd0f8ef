// The engine of updatable stores: a data file of appended entry data and its
// index file of records (IDX beside it).
#pragma once

#include "index_format.h"
#include "key_set.h"
#include "platform.h"
#include "record_table.h"
#include "search_engine.h"
#include "store_locks.h"
#include "string_compare.h"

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
    CSearchEngineUpdate();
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

    // How long Open, an append or Flush waits for another writer of the
    // same store before it gives up; tests shorten it.
    void SetLockWait(uint32_t milliseconds) { m_lockWait = milliseconds; }

    // The id the next store this engine creates gets, instead of one drawn
    // from the clock: a store made with a given id is the same file on every
    // run (lexedit's create takes one).
    void SetNewStoreId(uint32_t storeId) { m_newStoreId = storeId; }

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

    platform::File m_dataFile;
    platform::File m_indexFile;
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
    uint32_t m_lockWait = kDefaultLockWaitMilliseconds;
    std::optional<uint32_t> m_newStoreId;
};

}  // namespace lexstore
