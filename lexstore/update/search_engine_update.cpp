// The store's life: creating and opening it (loading its index, settling a
// journal left by a flush cut short), what it reports, and closing it. The
// design notes of the engine are in search_engine_update.h.
#include "update/search_engine_update.h"

#include "format/crc.h"
#include "update/crt_random.h"
#include "update/path_analyzer.h"

#include <algorithm>
#include <cassert>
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

CSearchEngineUpdate::CSearchEngineUpdate(const platform::Environment& environment) : m_environment(environment) {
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
    assert(BrokenInvariant().empty());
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
        FlushLock creating(m_indexFile, platform::LockMode::Exclusive);
        return CreateStore(false);
    }
    if (m_isWritable == 0) {
        // A reader loads the index between flushes, which it keeps waiting
        // meanwhile. One that waited in vain (a writer stuck in a flush)
        // reads all the same: an index that is whole, or the journal, still
        // opens.
        FlushLock noFlush(m_indexFile, platform::LockMode::Shared);
        return LoadExisting();
    }
    // A writer loads the index, and settles a journal left beside it, only
    // between other writers' flushes: never half-way through one.
    FlushLock flushing(m_indexFile, platform::LockMode::Exclusive);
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
        CrtRandom random(m_environment.clock.TickCount());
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
        !m_indexFile.Sync() || !m_dataFile.Sync() || !m_environment.files.SyncDirectoryOf(m_journalPath.c_str())) {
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
    if (m_isWritable != 0 && m_environment.files.Remove(m_journalPath.c_str())) {
        m_environment.files.SyncDirectoryOf(m_journalPath.c_str());
    }
    return LEX_OK;
}

// The index does not load but a journal is there: a flush was cut short
// while rewriting the index. The journal holds a complete index, the old
// one or the new one.
LexResult CSearchEngineUpdate::RecoverFromJournal(LexResult indexResult) {
    platform::File journal(m_environment);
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
    if (m_environment.files.Remove(m_journalPath.c_str())) m_environment.files.SyncDirectoryOf(m_journalPath.c_str());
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

}  // namespace lexstore
