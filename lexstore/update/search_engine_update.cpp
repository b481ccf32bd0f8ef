#include "search_engine_update.h"

#include "crc.h"
#include "crt_random.h"
#include "path_analyzer.h"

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

bool ReadAt(platform::File& file, uint64_t offset, uint8_t* buffer, uint32_t length) {
    uint64_t reached = 0;
    uint32_t got = 0;
    return file.Seek(offset, &reached) && reached == offset && file.Read(buffer, length, &got) && got == length;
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
    const auto fileAccess = m_isWritable != 0 ? platform::FileAccess::ReadWrite : platform::FileAccess::Read;
    const auto creation =
        m_isWritable != 0 ? platform::FileCreation::OpenOrCreate : platform::FileCreation::OpenExisting;
    // Opening the files is what creates a new store's files.
    if (!m_dataFile.Open(analyzer.Path(), fileAccess, platform::FileShare::ReadWrite, creation) ||
        !m_indexFile.Open(indexPath.c_str(), fileAccess, platform::FileShare::ReadWrite, creation)) {
        return LEX_E_IO;
    }
    return dataExists ? LoadStore() : CreateStore();
}

LexResult CSearchEngineUpdate::CreateStore() {
    CrtRandom random(platform::TickCount());
    const uint32_t high = random.Next();
    const uint32_t low = random.Next();
    m_header = IndexHeader {};
    std::memcpy(m_header.magic, kIndexMagic, sizeof kIndexMagic);
    m_header.indexFileSize = kIndexHeaderSize;
    m_header.storeId = high * 65536 + low;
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
    if (size != 0) return LEX_E_CONFLICT;
    uint64_t reached = 0;
    uint32_t written = 0;
    if (!m_indexFile.Seek(0, &reached) || reached != 0 || !m_indexFile.Write(bytes, kIndexHeaderSize, &written)) {
        return LEX_E_IO;
    }
    m_isOpen = 1;
    return LEX_OK;
}

LexResult CSearchEngineUpdate::LoadStore() {
    uint64_t dataSize = 0, indexSize = 0;
    if (!m_dataFile.Size(&dataSize) || !m_indexFile.Size(&indexSize)) return LEX_E_IO;
    if (indexSize < kIndexHeaderSize) return LEX_E_INVALIDFILE;
    uint8_t bytes[kIndexHeaderSize];
    if (!ReadAt(m_indexFile, 0, bytes, kIndexHeaderSize)) return LEX_E_IO;
    m_header = ParseIndexHeader(bytes);
    const uint64_t parts = uint64_t {m_header.headerSize} + m_header.userDataSize + m_header.recordTableSize;
    if (std::memcmp(m_header.magic, kIndexMagic, sizeof kIndexMagic) != 0 || m_header.indexFileSize != indexSize ||
        parts != indexSize || uint64_t {m_header.recordCount} * kIndexRecordSize != m_header.recordTableSize) {
        return LEX_E_INVALIDFILE;
    }

    if (m_header.userDataSize != 0) {
        m_userData.reset(new (std::nothrow) uint8_t[m_header.userDataSize]);
        if (!m_userData) return LEX_E_OUTOFMEMORY;
        if (!ReadAt(m_indexFile, m_header.userDataOffset, m_userData.get(), m_header.userDataSize)) return LEX_E_IO;
        m_userDataSize = m_header.userDataSize;
    }
    std::vector<uint8_t> table;
    if (m_header.recordCount != 0) {
        try {
            table.resize(m_header.recordTableSize);
            m_records.resize(m_header.recordCount);
        } catch (const std::bad_alloc&) {
            return LEX_E_OUTOFMEMORY;
        }
        if (!ReadAt(m_indexFile, m_header.recordTableOffset, table.data(), m_header.recordTableSize)) return LEX_E_IO;
    }
    if (m_header.checksum != 0) {
        uint16_t crc = Crc16Arc(bytes + kIndexChecksumStart, kIndexHeaderSize - kIndexChecksumStart);
        crc = Crc16Arc(m_userData.get(), m_userDataSize, crc);
        crc = Crc16Arc(table.data(), table.size(), crc);
        if (crc != m_header.checksum) return LEX_E_INVALIDFILE;
    }
    for (uint32_t i = 0; i < m_header.recordCount; ++i) {
        m_records[i] = ParseIndexRecord(table.data() + uint64_t {kIndexRecordSize} * i);
        // A key must end within its 256 units; one that does not is damage.
        if (std::char_traits<char16_t>::find(m_records[i].key, kKeyUnits, u'\0') == nullptr) {
            return LEX_E_INVALIDFILE;
        }
    }
    SortRecords();
    m_isOpen = 1;
    return LEX_OK;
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
    m_userData.reset();
    m_userDataSize = 0;
    m_header = IndexHeader {};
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

// Lookups and editing are not served yet: an open store answers only its
// header and user data.
LexResult CSearchEngineUpdate::Find(char16_t*, uint32_t*, uint32_t*) {
    return m_isOpen == 0 ? LEX_E_INVALIDFILE : LEX_E_NOTSUPPORTED;
}
LexResult CSearchEngineUpdate::GetKey(uint32_t, char16_t*, uint32_t*) {
    return m_isOpen == 0 ? LEX_E_INVALIDFILE : LEX_E_NOTSUPPORTED;
}
LexResult CSearchEngineUpdate::GetEntry(uint32_t, void*, uint32_t*, uint32_t*) {
    return m_isOpen == 0 ? LEX_E_INVALIDFILE : LEX_E_NOTSUPPORTED;
}
LexResult CSearchEngineUpdate::GetNeighbours(uint32_t, int32_t, int32_t*, uint32_t*) {
    return m_isOpen == 0 ? LEX_E_INVALIDFILE : LEX_E_NOTSUPPORTED;
}
LexResult CSearchEngineUpdate::SetUserData(const void*, uint32_t) {
    return m_isOpen == 0 ? LEX_E_INVALIDFILE : LEX_E_NOTSUPPORTED;
}
LexResult CSearchEngineUpdate::AddEntry(const char16_t*, uint32_t*, const void*, uint32_t, uint32_t) {
    return m_isOpen == 0 ? LEX_E_INVALIDFILE : LEX_E_NOTSUPPORTED;
}
LexResult CSearchEngineUpdate::DeleteEntry(uint32_t) { return m_isOpen == 0 ? LEX_E_INVALIDFILE : LEX_E_NOTSUPPORTED; }
LexResult CSearchEngineUpdate::ReplaceEntry(uint32_t, const void*, uint32_t, uint32_t) {
    return m_isOpen == 0 ? LEX_E_INVALIDFILE : LEX_E_NOTSUPPORTED;
}
LexResult CSearchEngineUpdate::Flush() { return m_isOpen == 0 ? LEX_E_INVALIDFILE : LEX_E_NOTSUPPORTED; }

// Pattern searches belong to compiled dictionaries.
LexResult CSearchEngineUpdate::FindSimilar(const char16_t*, uint32_t, int32_t, int32_t*, uint32_t*) {
    return LEX_E_NOTSUPPORTED;
}
LexResult CSearchEngineUpdate::FindWildcard(const char16_t*, uint32_t, int32_t, int32_t*, uint32_t*) {
    return LEX_E_NOTSUPPORTED;
}
LexResult CSearchEngineUpdate::Reserved() { return LEX_E_NOTSUPPORTED; }

}  // namespace lexstore
