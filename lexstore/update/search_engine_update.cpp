#include "search_engine_update.h"

#include "byte_order.h"
#include "crc.h"
#include "crt_random.h"
#include "path_analyzer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace lexstore {
namespace {

// Shared by every engine of the process; made by the first constructor and
// released when the last engine goes.
CStringCompare* g_sharedComparator = nullptr;
int32_t g_instanceCount = 0;

// Deleted records keep an empty key; loaded and added records alike.
constexpr auto IsLiveRecord = [](const auto& record) { return record.key[0] != u'\0'; };

// An added record as the index file holds it.
IndexRecord ToIndexRecord(const AddedRecord& added) {
    IndexRecord record {};
    std::char_traits<char16_t>::copy(record.key, added.key, std::char_traits<char16_t>::length(added.key));
    record.tag = added.tag;
    record.dataOffset = added.dataOffset;
    record.dataSize = added.dataSize;
    return record;
}

bool IsIndexExtension(const char16_t* extension) {
    const char16_t idx[] = u"idx";
    for (int i = 0; i < 4; ++i) {
        if (CrtFoldCase(extension[i]) != idx[i]) return false;
    }
    return true;
}

bool IsFile(const std::u16string& path) {
    const platform::PathAttributes attributes = platform::QueryPathAttributes(path.c_str());
    return attributes.exists && !attributes.directory;
}

// The C library's qsort with the shared comparator: records whose keys
// compare equal end up next to each other in no particular order.
int CompareRecords(const void* a, const void* b) {
    return g_sharedComparator->Compare(static_cast<const IndexRecord*>(a)->key,
                                       static_cast<const IndexRecord*>(b)->key);
}

}  // namespace

CSearchEngineUpdate::CSearchEngineUpdate() {
    ++g_instanceCount;
    if (g_sharedComparator == nullptr) {
        switch (platform::PlatformFamily()) {
        case platform::kPlatformNT: g_sharedComparator = new (std::nothrow) CStringCompareNT; break;
        case platform::kPlatformWindows9x: g_sharedComparator = new (std::nothrow) CStringCompare9x; break;
        default: break;
        }
    }
}

CSearchEngineUpdate::~CSearchEngineUpdate() {
    Close();
    if (--g_instanceCount < 1) {
        delete g_sharedComparator;
        g_sharedComparator = nullptr;
    }
}

const CStringCompare* CSearchEngineUpdate::SharedComparator() { return g_sharedComparator; }

int32_t CSearchEngineUpdate::InstanceCount() { return g_instanceCount; }

LexResult CSearchEngineUpdate::Open(const char16_t* path, uint32_t access) {
    if (m_isOpen != 0) Close();
    const LexResult result = OpenFiles(path, access);
    if (result != LEX_OK) Close();
    return result;
}

LexResult CSearchEngineUpdate::OpenFiles(const char16_t* path, uint32_t access) {
    CPathAnalyzer analyzer;
    // A path that yields no index path is refused before any file is touched.
    if (!analyzer.Analyze(path)) return LEX_E_INVALIDARG;
    if (IsIndexExtension(analyzer.Extension())) return LEX_E_INVALIDARG;
    const std::u16string indexPath = std::u16string(analyzer.Directory()) + analyzer.BaseName() + u"IDX";
    if (indexPath.size() > CPathAnalyzer::kCapacity - 2) return LEX_E_INVALIDARG;

    const bool dataExists = IsFile(analyzer.Path());
    const bool indexExists = IsFile(indexPath);
    // A store missing one of its files is refused before anything is opened,
    // so that a writable open does not create the other one.
    if (dataExists != indexExists) return LEX_E_INVALIDFILE;
    m_isWritable = (access & ACCESS_WRITE) != 0 ? 1 : 0;
    const auto indexAccess = m_isWritable != 0 ? platform::FileAccess::ReadWrite : platform::FileAccess::Read;
    // The data file is only ever appended to.
    const auto dataAccess = m_isWritable != 0 ? platform::FileAccess::ReadAppend : platform::FileAccess::Read;
    const auto creation =
        m_isWritable != 0 ? platform::FileCreation::OpenOrCreate : platform::FileCreation::OpenExisting;
    // Opening the files is what creates a new store's files.
    if (!m_dataFile.Open(analyzer.Path(), dataAccess, platform::FileShare::ReadWrite, creation) ||
        !m_indexFile.Open(indexPath.c_str(), indexAccess, platform::FileShare::ReadWrite, creation)) {
        return LEX_E_IO;
    }
    m_journalPath = indexPath + kJournalSuffix;
    if (!dataExists) {
        // Readers wait for a new store's header as for a flush.
        FlushLock creating(m_indexFile, platform::LockMode::Exclusive, m_lockWait);
        return CreateStore(false);
    }
    if (m_isWritable == 0) {
        // A reader loads the index between flushes, which it keeps waiting
        // meanwhile. One that waited in vain (a writer stuck in a flush)
        // reads all the same: an index that is whole, or the journal, still
        // opens.
        FlushLock noFlush(m_indexFile, platform::LockMode::Shared, m_lockWait);
        return LoadExisting();
    }
    // A writer loads the index, and settles a journal left beside it, only
    // between other writers' flushes: never half-way through one.
    FlushLock flushing(m_indexFile, platform::LockMode::Exclusive, m_lockWait);
    if (!flushing.Held()) return LEX_E_CONFLICT;
    if (CreationCutShort()) return CreateStore(true);
    return LoadForWriting();
}

// No data and not even a whole header: the creation of this store stopped
// before its header was on the disk. Nothing was in it, so a writer makes
// it again rather than refusing it for good.
bool CSearchEngineUpdate::CreationCutShort() const {
    uint64_t dataSize = 0, indexSize = 0;
    return m_dataFile.Size(&dataSize) && m_indexFile.Size(&indexSize) && dataSize == 0 &&
           indexSize < kIndexHeaderSize;
}

// What a writer notes of the store it loads: the index file's fingerprint,
// for its flushes' stale check, and how long the data file must be.
LexResult CSearchEngineUpdate::LoadForWriting() {
    if (const LexResult result = LoadExisting(); result != LEX_OK) return result;
    ByteBuffer none;
    if (!ReadIndexFile(0, &m_indexFingerprint, &none) || !m_dataFile.Size(&m_dataEnd)) return LEX_E_IO;
    for (const IndexRecord& record : m_records) {
        m_dataEnd = std::max(m_dataEnd, uint64_t {record.dataOffset} + record.dataSize);
    }
    return LEX_OK;
}

LexResult CSearchEngineUpdate::LoadExisting() {
    const LexResult loaded = LoadStore(m_indexFile);
    if (!IsFile(m_journalPath)) return loaded;
    return loaded == LEX_OK ? DiscardJournal() : RecoverFromJournal(loaded);
}

// A new store: its header, synced. Resuming a creation cut short, the index
// file may already hold part of a header, which the new one covers.
LexResult CSearchEngineUpdate::CreateStore(bool resuming) {
    m_header = IndexHeader {};
    std::memcpy(m_header.magic, kIndexMagic, sizeof kIndexMagic);
    m_header.indexFileSize = kIndexHeaderSize;
    if (m_newStoreId) {
        m_header.storeId = *m_newStoreId;
    } else {
        CrtRandom random(platform::TickCount());
        const uint32_t high = random.Next();
        const uint32_t low = random.Next();
        m_header.storeId = high * 65536 + low;
    }
    m_header.formatNumber = kIndexFormatNumber;
    m_header.version = kIndexVersion;
    m_header.subVersion = kIndexSubVersion;
    m_header.headerSize = kIndexHeaderSize;
    m_header.userDataOffset = kIndexHeaderSize;
    m_header.recordTableOffset = kIndexHeaderSize;
    uint8_t bytes[kIndexHeaderSize];
    WriteIndexHeader(m_header, bytes);
    m_header.checksum = Crc16Arc(bytes + kIndexChecksumStart, kIndexHeaderSize - kIndexChecksumStart);
    WriteIndexHeader(m_header, bytes);

    uint64_t size = 0;
    if (!m_indexFile.Size(&size)) return LEX_E_IO;
    if (size != 0 && !resuming) return LEX_E_CONFLICT;
    uint64_t reached = 0;
    uint32_t written = 0;
    // The new store must be there after a power loss: both files, their
    // entries in the folder, and the header.
    if (!m_indexFile.Seek(0, &reached) || reached != 0 || !m_indexFile.Write(bytes, kIndexHeaderSize, &written) ||
        !m_indexFile.Sync() || !m_dataFile.Sync() || !platform::SyncDirectoryOf(m_journalPath.c_str())) {
        return LEX_E_IO;
    }
    IndexFingerprint fingerprint;
    fingerprint.Add(bytes, kIndexHeaderSize);
    m_indexFingerprint = fingerprint.Value();
    m_dataEnd = 0;
    m_isOpen = 1;
    return LEX_OK;
}

LexResult CSearchEngineUpdate::LoadStore(platform::File& source) {
    uint64_t dataSize = 0, indexSize = 0;
    if (!m_dataFile.Size(&dataSize) || !source.Size(&indexSize)) return LEX_E_IO;
    DropLoadedKeys();  // its keys point into the records
    m_records.clear();
    m_userData.reset();
    m_userDataSize = 0;
    if (indexSize < kIndexHeaderSize) return LEX_E_INVALIDFILE;
    uint8_t bytes[kIndexHeaderSize];
    if (!source.ReadAt(0, bytes, kIndexHeaderSize)) return LEX_E_IO;
    m_header = ParseIndexHeader(bytes);
    if (!HeaderFitsFile(m_header, indexSize)) return LEX_E_INVALIDFILE;

    if (m_header.userDataSize != 0) {
        m_userData.reset(new (std::nothrow) uint8_t[m_header.userDataSize]);
        if (!m_userData) return LEX_E_OUTOFMEMORY;
        if (!source.ReadAt(m_header.userDataOffset, m_userData.get(), m_header.userDataSize)) return LEX_E_IO;
        m_userDataSize = m_header.userDataSize;
    }
    // The record table goes straight into the records: one read, no copy.
    if (m_header.recordCount != 0) {
        try {
            m_records.resize(m_header.recordCount);
        } catch (const std::bad_alloc&) {
            return LEX_E_OUTOFMEMORY;
        }
        // Lookups probe records all over the table.
        platform::AdviseLargePages(m_records.data(), m_header.recordTableSize);
        if (!source.ReadAt(m_header.recordTableOffset, m_records.data(), m_header.recordTableSize)) return LEX_E_IO;
    }
    if (m_header.checksum != 0) {
        uint16_t crc = Crc16Arc(bytes + kIndexChecksumStart, kIndexHeaderSize - kIndexChecksumStart);
        crc = Crc16Arc(m_userData.get(), m_userDataSize, crc);
        crc = Crc16Arc(reinterpret_cast<const uint8_t*>(m_records.data()), m_header.recordTableSize, crc);
        if (crc != m_header.checksum) return LEX_E_INVALIDFILE;
    }
    RecordsFromFileOrder(m_records.data(), m_records.size());
    for (const IndexRecord& record : m_records) {
        if (!KeyEnds(record.key)) return LEX_E_INVALIDFILE;
    }
    SortRecords();
    m_isOpen = 1;
    return LEX_OK;
}

// A journal beside a valid index is left from a flush that completed, or
// from one that failed before touching the index: either way it is spare.
LexResult CSearchEngineUpdate::DiscardJournal() {
    if (m_isWritable != 0 && platform::RemoveFile(m_journalPath.c_str())) {
        platform::SyncDirectoryOf(m_journalPath.c_str());
    }
    return LEX_OK;
}

// The index does not load but a journal is there: a flush was cut short
// while rewriting the index. The journal holds a complete index, the old
// one or the new one.
LexResult CSearchEngineUpdate::RecoverFromJournal(LexResult indexResult) {
    platform::File journal;
    if (!journal.Open(m_journalPath.c_str(), platform::FileAccess::Read, platform::FileShare::ReadWrite,
                      platform::FileCreation::OpenExisting)) {
        return indexResult;
    }
    m_isOpen = 0;
    if (LoadStore(journal) != LEX_OK) return indexResult;
    if (m_isWritable == 0) return LEX_OK;  // a reader uses the journal as it is
    uint64_t size = 0;
    ByteBuffer content;
    if (!journal.Size(&size) || size > UINT32_MAX) return LEX_E_IO;
    content.resize(static_cast<size_t>(size));
    if (!journal.ReadAt(0, content.data(), static_cast<uint32_t>(size)) || !WriteIndexFile(content)) {
        m_isOpen = 0;
        return LEX_E_IO;
    }
    journal.Close();
    if (platform::RemoveFile(m_journalPath.c_str())) platform::SyncDirectoryOf(m_journalPath.c_str());
    return LEX_OK;
}

bool CSearchEngineUpdate::WriteIndexFile(const ByteBuffer& content) {
    uint64_t reached = 0;
    uint32_t written = 0;
    return m_indexFile.Seek(0, &reached) && reached == 0 &&
           m_indexFile.Write(content.data(), static_cast<uint32_t>(content.size()), &written) &&
           m_indexFile.Truncate() && m_indexFile.Sync();
}

void CSearchEngineUpdate::SortRecords() {
    if (g_sharedComparator == nullptr || m_records.size() < 2) return;
    std::qsort(m_records.data(), m_records.size(), sizeof(IndexRecord), &CompareRecords);
}

LexResult CSearchEngineUpdate::Close() {
    m_dataFile.Close();
    m_indexFile.Close();
    m_records.clear();
    m_records.shrink_to_fit();
    m_added.clear();
    m_addedKeys.Clear();
    DropLoadedKeys();
    m_addedOrder.clear();
    m_addedInOrder = 0;
    m_deletedFirstUnits.clear();
    m_userData.reset();
    m_userDataSize = 0;
    m_header = IndexHeader {};
    m_journalPath.clear();
    m_indexFingerprint = m_dataEnd = 0;
    m_isOpen = m_isDirty = m_isWritable = 0;
    return LEX_OK;
}

LexResult CSearchEngineUpdate::GetInfo(StoreInfo* info) {
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    info->storeId = m_header.storeId;
    info->version = m_header.version;
    info->subVersion = m_header.subVersion;
    info->collationMode = m_header.collationMode;
    info->extra = m_header.extra;
    info->entryCount = static_cast<uint32_t>(m_records.size() + m_added.size());
    info->maxKeyLength = m_header.maxKeyLength;
    info->maxEntrySize = m_header.maxEntrySize;
    info->userDataSize = m_userDataSize;
    return LEX_OK;
}

LexResult CSearchEngineUpdate::GetUserData(void* buffer, uint32_t* size) {
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    if (buffer != nullptr) {
        if (*size < m_userDataSize) return LEX_E_BUFFERTOOSMALL;
        if (m_userDataSize != 0) std::memcpy(buffer, m_userData.get(), m_userDataSize);
    }
    *size = m_userDataSize;
    return LEX_OK;
}

uint32_t CSearchEngineUpdate::Total() const { return static_cast<uint32_t>(m_records.size() + m_added.size()); }

// The key of the record at index, loaded or added (empty when deleted), or
// null for an index out of range.
char16_t* CSearchEngineUpdate::KeyAt(uint32_t index) {
    if (index < m_records.size()) return m_records[index].key;
    if (index - m_records.size() < m_added.size()) return m_added[index - m_records.size()].key;
    return nullptr;
}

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

// The loaded records are sorted by the comparator, so the first one that
// does not order before the probe is found by binary search, and the added
// records are kept in the same order; the answers are those of scanning
// both tables record by record.
LexResult CSearchEngineUpdate::Find(char16_t* key, uint32_t* index, uint32_t* match) {
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    if (key == nullptr || std::char_traits<char16_t>::length(key) >= kKeyUnits) return LEX_E_INVALIDARG;
    if (g_sharedComparator == nullptr) return LEX_E_INVALIDFILE;
    const CStringCompare& compare = *g_sharedComparator;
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
        const int32_t order = g_sharedComparator->Compare(record.key, key);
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
        return g_sharedComparator->Compare(m_added[a].key, m_added[b].key) < 0;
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
        if (!g_sharedComparator->SortKey(m_added[*it].key, &key) || keys.size() + key.size() > UINT32_MAX) {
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
                                   return g_sharedComparator->Compare(m_added[p].key, k) < 0;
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
    auto sortKey = [&](size_t i) -> const char16_t* {
        if (m_records[i].key[0] != u'\0') return m_records[i].key;
        const auto saved = m_deletedFirstUnits.find(static_cast<uint32_t>(i));
        if (saved == m_deletedFirstUnits.end()) return m_records[i].key;  // loaded without a key
        scratch.assign(m_records[i].key, kKeyUnits);
        scratch[0] = saved->second;
        return scratch.c_str();
    };
    size_t high = m_records.size();
    int32_t orderAtHigh = kOrderUnknown;
    auto before = [&](size_t i) {
        const int32_t compared = g_sharedComparator->Compare(sortKey(i), key);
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
        RangeLock appending(m_dataFile, kAppendLockOffset, m_lockWait);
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
    if (g_sharedComparator == nullptr) return LEX_E_INVALIDFILE;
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

LexResult CSearchEngineUpdate::Flush() {
    if (const LexResult result = CheckWritable(); result != LEX_OK) return result;
    if (m_isDirty == 0) return LEX_OK;
    if (g_sharedComparator == nullptr) return LEX_E_INVALIDFILE;
    try {
        SortAdded();
    } catch (const std::bad_alloc&) {
        return LEX_E_OUTOFMEMORY;
    }

    IndexHeader header {};
    if (const LexResult result = PlanIndex(&header); result != LEX_OK) return result;
    ByteBuffer piece;
    if (!SizePieceBuffer(header, &piece)) return LEX_E_OUTOFMEMORY;

    // The stale check and the writes are one step for every writer of the
    // store: no other flush can pass the check before this one is written.
    FlushLock flushing(m_indexFile, platform::LockMode::Exclusive, m_lockWait);
    if (!flushing.Held()) return LEX_E_CONFLICT;
    // Someone else rewrote the index since this engine read or wrote it.
    // The index as it is may also be the journal's content.
    uint64_t fingerprint = 0;
    ByteBuffer previous;
    if (!ReadIndexFile(header.indexFileSize, &fingerprint, &previous)) return LEX_E_IO;
    if (fingerprint != m_indexFingerprint) return LEX_E_CONFLICT;
    // A data file cut since would leave records naming what is not there.
    uint64_t dataSize = 0;
    if (!m_dataFile.Size(&dataSize)) return LEX_E_IO;
    if (dataSize < m_dataEnd) return LEX_E_INVALIDFILE;

    if (const LexResult result = WriteIndex(&header, &piece, previous); result != LEX_OK) return result;
    m_header.checksum = header.checksum;
    m_isDirty = 0;
    return LEX_OK;
}

// The new index file's header: the live records in key order, after the
// header and the user data, laid out as the format's own 76-byte header
// describes whatever header size the loaded file declared. The checksum
// is left for WriteIndexTo, which finds it while writing.
LexResult CSearchEngineUpdate::PlanIndex(IndexHeader* header) const {
    // Deleted records are left out by their empty key: a live key may
    // compare equal to the empty one (an ignorable character).
    const auto count = static_cast<uint64_t>(std::count_if(m_records.begin(), m_records.end(), IsLiveRecord) +
                                             m_added.CountIf(IsLiveRecord));
    if (count * kIndexRecordSize + kIndexHeaderSize + m_userDataSize > UINT32_MAX) return LEX_E_IO;

    *header = m_header;
    header->recordCount = static_cast<uint32_t>(count);
    header->headerSize = kIndexHeaderSize;
    header->userDataOffset = kIndexHeaderSize;
    header->userDataSize = m_userDataSize;
    header->recordTableOffset = kIndexHeaderSize + m_userDataSize;
    header->recordTableSize = header->recordCount * kIndexRecordSize;
    header->indexFileSize = header->recordTableOffset + header->recordTableSize;
    header->checksum = 0;
    return LEX_OK;
}

// A buffer for the pieces of the new index: up to a mebibyte, and no
// larger than the whole index, so that a small store's flush stays small.
bool CSearchEngineUpdate::SizePieceBuffer(const IndexHeader& header, ByteBuffer* piece) const {
    constexpr size_t kPieceRecords = 2000;  // about a mebibyte
    try {
        const size_t records = std::min<size_t>(kPieceRecords * kIndexRecordSize, header.recordTableSize);
        piece->resize(std::max<size_t>(kIndexHeaderSize + m_userDataSize, records));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Hands take the new index file's content in order, in pieces made in the
// buffer sized by SizePieceBuffer: the header as given, the user data,
// then the live records. The loaded records are in key order and the
// added ones are kept in it, so the two are merged rather than sorted:
// each added record goes before the first loaded one that does not order
// before it. False when take refuses a piece.
bool CSearchEngineUpdate::ForEachIndexPiece(const IndexHeader& header, ByteBuffer* buffer,
                                            const std::function<bool(const uint8_t*, size_t)>& take) const {
    ByteBuffer& piece = *buffer;
    WriteIndexHeader(header, piece.data());
    if (m_userDataSize != 0) std::memcpy(piece.data() + kIndexHeaderSize, m_userData.get(), m_userDataSize);
    size_t filled = kIndexHeaderSize + m_userDataSize;
    bool taken = true;
    auto write = [&](const IndexRecord& record) {
        if (filled + kIndexRecordSize > piece.size()) {
            taken = taken && take(piece.data(), filled);
            filled = 0;
        }
        WriteIndexRecords(&record, 1, piece.data() + filled);
        filled += kIndexRecordSize;
    };
    size_t loaded = 0;  // the loaded records before this one are written
    auto writeLoadedUpTo = [&](size_t end) {
        for (; loaded < end; ++loaded) {
            if (IsLiveRecord(m_records[loaded])) write(m_records[loaded]);
        }
    };
    for (const uint32_t position : m_addedOrder) {
        const AddedRecord& record = m_added[position];
        writeLoadedUpTo(FirstLoadedNotBefore(record.key, loaded));
        write(ToIndexRecord(record));
    }
    writeLoadedUpTo(m_records.size());
    return taken && take(piece.data(), filled);
}

// Reads the whole index file for its fingerprint. A file smaller than
// keepBelow is kept in kept (when memory allows): the cheaper of the two
// complete indexes of a flush to put in its journal. The rest is read a
// piece at a time.
bool CSearchEngineUpdate::ReadIndexFile(uint64_t keepBelow, uint64_t* fingerprint, ByteBuffer* kept) {
    constexpr uint64_t kPiece = uint64_t {1} << 20;
    uint64_t size = 0;
    if (!m_indexFile.Size(&size)) return false;
    const auto sizeBuffer = [kept](uint64_t length) {
        try {
            kept->resize(static_cast<size_t>(length));
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    };
    const bool keeping = size < keepBelow && sizeBuffer(size);
    if (!keeping && !sizeBuffer(std::min(size, kPiece))) return false;
    IndexFingerprint whole;
    for (uint64_t at = 0; at < size;) {
        const uint64_t length = keeping ? size : std::min(size - at, kPiece);
        uint8_t* into = kept->data() + (keeping ? at : 0);
        if (!m_indexFile.ReadAt(at, into, length)) return false;
        whole.Add(into, static_cast<size_t>(length));
        at += length;
    }
    *fingerprint = whole.Value();
    if (!keeping) kept->clear();
    return true;
}

// The data the new index names reaches the disk first; then a complete
// index in a journal: the old one or the new one, whichever is smaller;
// then the new index over the index file in place; the journal goes last.
// Whenever the writing stops, and whatever a power loss takes of what was
// not synced, the index file holds the old index or the new one, or the
// journal holds one of them for the next Open to take; and every record of
// either names data that is on the disk.
LexResult CSearchEngineUpdate::WriteIndex(IndexHeader* header, ByteBuffer* piece, const ByteBuffer& previous) {
    if (!m_dataFile.Sync()) return LEX_E_IO;
    uint64_t fingerprint = 0;
    {
        const bool keepPrevious = !previous.empty() && previous.size() < header->indexFileSize &&
                                  IsWholeIndex(previous.data(), previous.size());
        platform::File journal;
        uint32_t written = 0;
        const bool journaled =
            journal.Open(m_journalPath.c_str(), platform::FileAccess::ReadWrite, platform::FileShare::ReadWrite,
                         platform::FileCreation::OpenOrCreate) &&
            (keepPrevious ? WriteFrom0(journal) &&
                                journal.Write(previous.data(), static_cast<uint32_t>(previous.size()), &written) &&
                                journal.Truncate()
                          : WriteIndexTo(journal, header, piece, &fingerprint)) &&
            journal.Sync();
        journal.Close();
        // The journal must also be found after a power loss.
        if (!journaled || !platform::SyncDirectoryOf(m_journalPath.c_str())) {
            platform::RemoveFile(m_journalPath.c_str());
            return LEX_E_IO;
        }
    }
    // From here a failure leaves the journal for the next Open.
    if (!WriteIndexTo(m_indexFile, header, piece, &fingerprint) || !m_indexFile.Sync()) return LEX_E_IO;
    m_indexFingerprint = fingerprint;
    if (platform::RemoveFile(m_journalPath.c_str())) platform::SyncDirectoryOf(m_journalPath.c_str());
    return LEX_OK;
}

bool CSearchEngineUpdate::WriteFrom0(platform::File& file) {
    uint64_t reached = 0;
    return file.Seek(0, &reached) && reached == 0;
}

// The new index over file from its start, cut at its end, unsynced. The
// checksum is found from the pieces as they are written and goes into the
// header last, so that the records are made once; header->checksum
// receives it, and fingerprint the file's fingerprint. Until then the file
// is no whole index, and a journal stands in for it.
bool CSearchEngineUpdate::WriteIndexTo(platform::File& file, IndexHeader* header, ByteBuffer* piece,
                                       uint64_t* fingerprint) const {
    uint16_t crc = 0;
    bool first = true;
    IndexFingerprint whole;
    const bool written = WriteFrom0(file) && ForEachIndexPiece(*header, piece, [&](const uint8_t* bytes, size_t size) {
        const size_t skipped = first ? kIndexChecksumStart : 0;
        first = false;
        crc = Crc16Arc(bytes + skipped, size - skipped, crc);
        whole.Add(bytes, size);
        uint32_t count = 0;
        return file.Write(bytes, static_cast<uint32_t>(size), &count);
    });
    if (!written || !file.Truncate()) return false;
    header->checksum = crc;
    whole.SetChecksum(crc);
    *fingerprint = whole.Value();
    uint8_t field[4];
    WriteU32LE(field, crc);
    uint64_t reached = 0;
    uint32_t count = 0;
    return file.Seek(kIndexChecksumOffset, &reached) && reached == kIndexChecksumOffset &&
           file.Write(field, sizeof field, &count);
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
