#include "engine/package/package_reader.h"

#include "engine/package/entry_name.h"

#include <new>

namespace lexsetup {
namespace {

using lexstore::platform::FileAccess;
using lexstore::platform::FileCreation;
using lexstore::platform::FileShare;

// Seeks take a signed 32-bit position in the format's original reader, so an
// entry must start below 2 GiB.
constexpr uint64_t kSeekLimit = 0x80000000u;

}  // namespace

bool PackageReader::Fail(Failure failure) {
    Close();
    m_failure = failure;
    return false;
}

bool PackageReader::Open(const std::u16string& path) {
    Close();
    m_failure = Failure::None;
    if (path.empty()) return Fail(Failure::EmptyPath);
    m_path = path;
    if (!m_file.Open(path.c_str(), FileAccess::Read, FileShare::Read, FileCreation::OpenExisting)) {
        return Fail(Failure::CannotOpen);
    }
    uint8_t headerBytes[kPackageHeaderSize];
    uint32_t got = 0;
    if (!m_file.Read(headerBytes, kPackageHeaderSize, &got) || got != kPackageHeaderSize) {
        return Fail(Failure::ShortHeader);
    }
    m_header = ParsePackageHeader(headerBytes);
    if (!HasKnownFormat(m_header)) return Fail(Failure::UnknownFormat);
    // Smaller records would leave fields undefined and larger ones carry
    // bytes nobody defines: this format has exactly one record size.
    if (m_header.recordSize != kPackageRecordSize) return Fail(Failure::BadRecordSize);

    // A count from the file is believed only as far as the file can hold it.
    uint64_t fileSize = 0;
    if (!m_file.Size(&fileSize)) return Fail(Failure::CannotOpen);
    const uint64_t tableSize = uint64_t {m_header.recordCount} * kPackageRecordSize;
    if (tableSize > fileSize - kPackageHeaderSize) return Fail(Failure::TableOutsideFile);

    std::vector<uint8_t> table;
    try {
        table.resize(static_cast<size_t>(tableSize));
        m_records.reserve(m_header.recordCount);
    } catch (const std::bad_alloc&) {
        return Fail(Failure::ShortTable);
    }
    if (tableSize > 0 && !m_file.ReadAt(kPackageHeaderSize, table.data(), tableSize)) {
        return Fail(Failure::ShortTable);
    }
    for (uint32_t i = 0; i < m_header.recordCount; ++i) {
        m_records.push_back(ParsePackageRecord(table.data() + uint64_t {i} * kPackageRecordSize));
        if (!IsSafeEntryFileName(m_records.back().name, m_records.back().extension)) {
            return Fail(Failure::UnsafeName);
        }
    }
    m_position = kPackageHeaderSize + tableSize;
    m_positionKnown = true;
    return true;
}

bool PackageReader::IsValidIndex(int32_t index) const {
    return IsOpen() && index >= 0 && static_cast<size_t>(index) < m_records.size();
}

bool PackageReader::SeekEntry(int32_t index) {
    if (!IsValidIndex(index)) return false;
    const uint64_t start = EntryStart(m_header, m_records[static_cast<size_t>(index)]);
    uint64_t reached = 0;
    if (start >= kSeekLimit || !m_file.Seek(start, &reached) || reached != start) {
        m_positionKnown = false;
        return false;
    }
    m_position = start;
    m_positionKnown = true;
    return true;
}

int PackageReader::ReadBlock(int32_t index, void* buffer, uint32_t* size) {
    if (!IsValidIndex(index) || !m_positionKnown || size == nullptr) return kError;
    const PackageRecord& record = m_records[static_cast<size_t>(index)];
    // The end in 64 bits: an entry whose end passes 4 GiB must fail on its
    // short read, not wrap around to a small end before the position.
    const uint64_t end = uint64_t {EntryStart(m_header, record)} + record.dataSize;
    if (m_position > end) return kError;
    int result = kMoreData;
    if (m_position + *size >= end) {
        *size = static_cast<uint32_t>(end - m_position);
        result = kLastBlock;
    }
    uint32_t got = 0;
    if (!m_file.Read(buffer, *size, &got)) {
        m_positionKnown = false;
        return kError;
    }
    m_position += got;
    return got == *size ? result : kError;
}

void PackageReader::Close() {
    m_file.Close();
    m_path.clear();
    m_records.clear();
    m_header = PackageHeader();
    m_position = 0;
    m_positionKnown = false;
}

}  // namespace lexsetup
