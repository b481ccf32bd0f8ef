// Flush: the new index written over the old one with a journal, so that
// the store holds one whole index or the other at every moment.
#include "update/search_engine_update.h"

#include "format/byte_order.h"
#include "format/crc.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <functional>
#include <new>

namespace lexstore {
namespace {

// An added record as the index file holds it.
IndexRecord ToIndexRecord(const AddedRecord& added) {
    IndexRecord record {};
    std::char_traits<char16_t>::copy(record.key, added.key, std::char_traits<char16_t>::length(added.key));
    record.tag = added.tag;
    record.dataOffset = added.dataOffset;
    record.dataSize = added.dataSize;
    return record;
}

}  // namespace

LexResult CSearchEngineUpdate::Flush() {
    if (const LexResult result = CheckWritable(); result != LEX_OK) return result;
    if (m_isDirty == 0) return LEX_OK;
    if (SharedComparator() == nullptr) return LEX_E_INVALIDFILE;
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
    FlushLock flushing(m_indexFile, platform::LockMode::Exclusive);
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
    assert(BrokenInvariant().empty());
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
        platform::File journal(m_environment);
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
        if (!journaled || !m_environment.files.SyncDirectoryOf(m_journalPath.c_str())) {
            m_environment.files.Remove(m_journalPath.c_str());
            return LEX_E_IO;
        }
    }
    // From here a failure leaves the journal for the next Open.
    if (!WriteIndexTo(m_indexFile, header, piece, &fingerprint) || !m_indexFile.Sync()) return LEX_E_IO;
    m_indexFingerprint = fingerprint;
    if (m_environment.files.Remove(m_journalPath.c_str())) m_environment.files.SyncDirectoryOf(m_journalPath.c_str());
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

}  // namespace lexstore
