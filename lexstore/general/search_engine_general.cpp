/*
 * Opens a compiled dictionary file for read-only lookup and validates it before any use: the
 * header's magic, version and sizes, an optional CRC-16 over the bytes before the image, the
 * codec, the table of compressed block sizes and, for IP dictionaries, a trailing range block with
 * its own CRC-32. Open drives OpenFile, which runs these steps in order and stops at the first
 * failure. Close and Reset release everything OpenFile built and return the header to its
 * defaults. The other methods read the opened state, guarded by m_isOpen, and every editing call
 * is refused.
 */
#include "general/search_engine_general.h"

#include "format/byte_order.h"
#include "format/crc.h"
#include "general/file_reading.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace lexstore {

CSearchEngineGeneral::CSearchEngineGeneral(const platform::Environment& environment)
    : m_environment(environment) {}

CSearchEngineGeneral::~CSearchEngineGeneral() { Close(); }

// The second argument is ignored. Reopening an open engine closes it first, and a failed open is
// followed by Close, so on any error the engine is left closed with no file held.
LexResult CSearchEngineGeneral::Open(const char16_t* path, uint32_t) {
    if (m_isOpen != 0) Close();
    const LexResult result = OpenFile(path);
    if (result != LEX_OK) Close();
    return result;
}

LexResult CSearchEngineGeneral::OpenFile(const char16_t* path) {
    if (!m_file.Open(path, platform::FileAccess::Read, platform::FileShare::Read,
                     platform::FileCreation::OpenExisting)) {
        return LEX_E_IO;
    }
    uint64_t fileSize = 0;
    if (!m_file.Size(&fileSize)) return LEX_E_IO;
    // A file no bigger than the header has no room for any area after it.
    if (fileSize <= kHeaderSize) return LEX_E_INVALIDFILE;

    uint8_t headerBytes[kHeaderSize];
    if (!m_file.ReadAt(0, headerBytes, kHeaderSize)) return LEX_E_IO;
    m_header = ParseHeader(headerBytes);
    if (std::memcmp(m_header.magic, kDictionaryMagic, sizeof kDictionaryMagic) != 0) {
        return LEX_E_INVALIDFILE;
    }

    // A plain dictionary ends exactly at mainSize; an IP dictionary must have bytes past mainSize,
    // which LoadRangeBlock later reads as the range block.
    if (m_header.version == kVersionPlain) {
        if (m_header.subVersion != kSubVersionPlain || m_header.mainSize != fileSize) {
            return LEX_E_INVALIDFILE;
        }
    } else if (m_header.version == kVersionIp) {
        if (m_header.subVersion != kSubVersionIp || m_header.mainSize >= fileSize) {
            return LEX_E_INVALIDFILE;
        }
    } else {
        return LEX_E_INVALIDFILE;
    }

    // Sizes are added in 64 bits: a file whose sizes only add up by wrapping
    // around 32 bits is damaged.
    const uint64_t imageBase = m_header.ImageBase();
    const uint64_t areas = uint64_t {m_header.treeSize} + m_header.entryTableSize +
                           m_header.keyAreaSize + m_header.dataAreaSize;
    // The image must start inside the main part, the entry table must hold entryCount records, and
    // logicalEnd must reach past all four areas laid end to end from imageBase.
    if (imageBase >= m_header.mainSize ||
        m_header.entryTableSize < uint64_t {kEntryRecordSize} * m_header.entryCount ||
        m_header.logicalEnd < imageBase + areas) {
        return LEX_E_INVALIDFILE;
    }

    // Keys are read into buffers of 2 x maxKeyLength + 2 bytes: a key longer
    // than half the key area cannot be there.
    if (m_header.maxKeyLength > m_header.keyAreaSize / 2) return LEX_E_INVALIDFILE;

    // A stored checksum of zero means the file carries none, and verification is skipped.
    if (m_header.checksum != 0) {
        if (const LexResult result = VerifyChecksum(imageBase); result != LEX_OK) return result;
    }

    if (m_header.codec != kCodecStored && m_header.codec != kCodecZlib) return LEX_E_BADCODEC;
    m_codec = MakeCompressor(m_header.codec);
    if (!m_codec) return LEX_E_OUTOFMEMORY;

    if (const LexResult result = LoadBlockTable(imageBase); result != LEX_OK) return result;
    if (const LexResult result = CreateCollations(); result != LEX_OK) return result;

    // For an IP dictionary, m_isOpen ends at 1 only after LoadRangeBlock succeeds; if it fails,
    // m_isOpen stays 0.
    m_isOpen = 1;
    if (!m_header.IsIpDictionary()) return LEX_OK;
    m_isOpen = 0;
    if (const LexResult result = LoadRangeBlock(fileSize); result != LEX_OK) return result;
    m_isOpen = 1;
    return LEX_OK;
}

// The CRC-16 covers the bytes from kChecksumStart up to imageBase, so the image must start past
// kChecksumStart; the whole range is read into one buffer.
LexResult CSearchEngineGeneral::VerifyChecksum(uint64_t imageBase) {
    if (imageBase <= kChecksumStart) return LEX_E_INVALIDFILE;
    const uint64_t length = imageBase - kChecksumStart;
    std::unique_ptr<uint8_t[]> covered = AllocateArray<uint8_t>(length);
    if (!covered) return LEX_E_OUTOFMEMORY;
    if (!m_file.ReadAt(kChecksumStart, covered.get(), length)) return LEX_E_IO;
    const uint32_t crc = Crc16Arc(covered.get(), static_cast<size_t>(length));
    return crc == m_header.checksum ? LEX_OK : LEX_E_INVALIDFILE;
}

LexResult CSearchEngineGeneral::LoadBlockTable(uint64_t imageBase) {
    if (m_header.blockSize == 0) return LEX_E_INVALIDFILE;
    const uint64_t imageSize = m_header.logicalEnd - imageBase;
    // count rounds up: with imageSize 10000 and blockSize 4096 it is 3, and the last block holds
    // 10000 - 8192 = 1808 bytes. An empty image gives 0 and is refused.
    const uint64_t count = (imageSize + m_header.blockSize - 1) / m_header.blockSize;
    if (count == 0) return LEX_E_INVALIDFILE;
    // The table must lie within the main part of the file before anything is
    // allocated for it: reading past there fails anyway.
    const uint64_t tableEnd = imageBase + 4 * count;
    if (tableEnd > m_header.mainSize) return LEX_E_IO;

    m_blockOffsets = AllocateArray<uint32_t>(count + 1);
    std::unique_ptr<uint8_t[]> table = AllocateArray<uint8_t>(4 * count);
    if (!m_blockOffsets || !table) return LEX_E_OUTOFMEMORY;
    if (!m_file.ReadAt(imageBase, table.get(), 4 * count)) return LEX_E_IO;

    // Stored blocks follow the size table, so offsets accumulate from tableEnd: with imageBase
    // 512, count 3 and stored sizes 100, 200, 300, m_blockOffsets is 524, 624, 824, 1124, and
    // block i spans m_blockOffsets[i] to m_blockOffsets[i + 1].
    uint64_t offset = tableEnd;
    m_blockOffsets[0] = static_cast<uint32_t>(offset);
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t stored = ReadU32LE(table.get() + 4 * i);
        offset += stored;
        if (offset > m_header.mainSize) return LEX_E_INVALIDFILE;
        // Every size the header gives is bounded by the logical image, and
        // the image by what its stored blocks can hold: a block too small
        // for its length is refused here, before any size is allocated.
        const uint64_t start = imageBase + i * m_header.blockSize;
        const uint64_t length = std::min<uint64_t>(m_header.blockSize, m_header.logicalEnd - start);
        if (MostDecompressedSize(m_header.codec, stored) < length) return LEX_E_INVALIDFILE;
        m_blockOffsets[i + 1] = static_cast<uint32_t>(offset);
    }
    m_blockCount = static_cast<uint32_t>(count);
    // m_storedBlocks is given a pointer into m_blockOffsets, which keeps ownership; Reset detaches
    // it before freeing the array.
    m_storedBlocks.Attach(m_blockOffsets.get(), m_blockCount);
    return LEX_OK;
}

LexResult CSearchEngineGeneral::CreateCollations() {
    // The read-only engine always compares with the run-time library's
    // collation; a nonzero collation mode only asks that the platform be one
    // the engine knows.
    if (m_header.collationMode != 0) {
        const uint32_t family = platform::PlatformFamily();
        if (family != platform::kPlatformNT && family != platform::kPlatformWindows9x) {
            return LEX_E_INVALIDFILE;
        }
    }
    // Both comparers take the dictionary's locale; one sorts exactly and the other ignores case.
    m_exactCollation.reset(new (std::nothrow) CStringCompareCRT);
    m_foldingCollation.reset(new (std::nothrow) CStringCompareCRT);
    if (!m_exactCollation || !m_foldingCollation) return LEX_E_INVALIDFILE;
    m_exactCollation->SetLocale(m_header.localeId);
    m_exactCollation->SetFlags(kFlagsStringSort);
    m_foldingCollation->SetLocale(m_header.localeId);
    m_foldingCollation->SetFlags(kFlagsStringSortIgnoreCase);
    return LEX_OK;
}

LexResult CSearchEngineGeneral::LoadRangeBlock(uint64_t fileSize) {
    uint64_t reached = 0;
    // The seek must land exactly on mainSize, the start of the range block.
    if (!m_file.Seek(m_header.mainSize, &reached) || reached != m_header.mainSize) return LEX_E_IO;
    ReleaseRangeBlock();
    const uint64_t size = fileSize - m_header.mainSize;
    // A block that cannot have the size its entry count demands is refused
    // before it is read: it would fail the checks below anyway.
    if (size != RangeBlockSize(m_header.entryCount)) return LEX_E_INVALIDFILE;
    std::unique_ptr<uint8_t[]> block = AllocateArray<uint8_t>(size);
    if (!block) return LEX_E_OUTOFMEMORY;
    if (!m_file.ReadAt(m_header.mainSize, block.get(), size)) return LEX_E_IO;

    // Layout checked below: a 32-bit size field at offset 0, the marker at offset 4, the range
    // count at kRangeCountOffset, and a CRC-32 of all preceding bytes in the last 4 bytes. The
    // size field and count must also agree with the file size and the header's entryCount.
    const uint8_t* bytes = block.get();
    const uint32_t sizeField = ReadU32LE(bytes);
    const uint32_t rangeCount = ReadU32LE(bytes + kRangeCountOffset);
    const uint32_t storedCrc = ReadU32LE(bytes + size - 4);
    if (sizeField != size || size != RangeBlockSize(rangeCount) ||
        std::memcmp(bytes + 4, kRangeBlockMarker, sizeof kRangeBlockMarker) != 0 ||
        Crc32(bytes, static_cast<size_t>(size - 4)) != storedCrc ||
        uint64_t {sizeField} + m_header.mainSize != fileSize || rangeCount != m_header.entryCount) {
        return LEX_E_INVALIDFILE;
    }
    // Only a block that passed every check replaces m_rangeBlock; on failure the local buffer is
    // freed, and the earlier release leaves no block held.
    m_rangeBlock = std::move(block);
    m_rangeBlockSize = static_cast<uint32_t>(size);
    return LEX_OK;
}

void CSearchEngineGeneral::ReleaseRangeBlock() {
    m_rangeBlock.reset();
    m_rangeBlockSize = 0;
}

LexResult CSearchEngineGeneral::Close() {
    // The header is tested before Reset clears it; once cleared, IsIpDictionary no longer reflects
    // the file that was open.
    if (m_header.IsIpDictionary()) {
        ReleaseRangeBlock();
        m_lastAddress = 0xFFFFFFFF;
    }
    Reset();
    return LEX_OK;
}

void CSearchEngineGeneral::Reset() {
    m_file.Close();
    m_storedBlocks.Reset();
    m_blockOffsets.reset();
    m_blockCount = 0;
    m_codec.reset();
    m_exactCollation.reset();
    m_foldingCollation.reset();
    // Clearing the cache and releasing the scratch buffer's capacity keeps nothing from one file
    // when another is opened.
    for (CacheSlot& slot : m_cache) slot = CacheSlot {};
    m_scratch.clear();
    m_scratch.shrink_to_fit();
    m_header = DictionaryHeader {};
    m_isOpen = 0;
}

LexResult CSearchEngineGeneral::GetInfo(StoreInfo* info) {
    // Fails with LEX_E_INVALIDFILE when nothing is open; otherwise copies header fields as they
    // were read, with no further file access.
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    info->storeId = m_header.dictionaryId;
    info->version = m_header.version;
    info->subVersion = m_header.subVersion;
    info->collationMode = m_header.collationMode;
    info->extra = m_header.extra;
    info->entryCount = m_header.entryCount;
    info->maxKeyLength = m_header.maxKeyLength;
    info->maxEntrySize = m_header.maxEntrySize;
    info->userDataSize = m_header.userDataSize;
    return LEX_OK;
}

// Two-call pattern: a null buffer only reports the needed size in *size; otherwise *size must hold
// at least userDataSize, the data is read from userDataOffset, and *size is set to the exact size.
// size must not be null.
LexResult CSearchEngineGeneral::GetUserData(void* buffer, uint32_t* size) {
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    if (buffer != nullptr) {
        if (*size < m_header.userDataSize) return LEX_E_BUFFERTOOSMALL;
        if (!m_file.ReadAt(m_header.userDataOffset, static_cast<uint8_t*>(buffer),
                         m_header.userDataSize)) {
            return LEX_E_IO;
        }
    }
    *size = m_header.userDataSize;
    return LEX_OK;
}

// A compiled dictionary is never changed.
LexResult CSearchEngineGeneral::SetUserData(const void*, uint32_t) { return LEX_E_NOTSUPPORTED; }
LexResult CSearchEngineGeneral::AddEntry(const char16_t*, uint32_t*, const void*, uint32_t,
                                         uint32_t) {
    return LEX_E_NOTSUPPORTED;
}
LexResult CSearchEngineGeneral::DeleteEntry(uint32_t) { return LEX_E_NOTSUPPORTED; }
LexResult CSearchEngineGeneral::ReplaceEntry(uint32_t, const void*, uint32_t, uint32_t) {
    return LEX_E_NOTSUPPORTED;
}
// Flush and Reserved are refused too, since nothing is ever written.
LexResult CSearchEngineGeneral::Flush() { return LEX_E_NOTSUPPORTED; }
LexResult CSearchEngineGeneral::Reserved() { return LEX_E_NOTSUPPORTED; }

}  // namespace lexstore
