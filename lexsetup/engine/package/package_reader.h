// One open package archive: validates it, loads its record table and copies
// an entry's bytes out block by block.
#pragma once

#include "engine/package/package_format.h"
#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lexsetup {

class PackageReader {
public:
    // Why the last Open failed; the installer itself only asks whether it did.
    enum class Failure {
        None,
        EmptyPath,
        CannotOpen,
        ShortHeader,
        UnknownFormat,     // wrong magic, or neither format marker is 1
        BadRecordSize,     // the table's records are not 184 bytes each
        TableOutsideFile,  // record_count records cannot fit in the file
        ShortTable,
        UnsafeName,        // an entry's file name could reach outside the dictionary folder
    };

    // ReadBlock results.
    static constexpr int kMoreData = 1;
    static constexpr int kLastBlock = 0;
    static constexpr int kError = -1;

    // On success the file stays open; on failure the reader is closed.
    bool Open(const std::u16string& path);
    // Positions the file at the first byte of entry index.
    bool SeekEntry(int32_t index);
    // Reads the next block of entry index from the current position. size is
    // the number of bytes wanted on entry and the number placed in buffer on
    // return: kMoreData when a full block was read and more of the entry
    // follows, kLastBlock when this block ends the entry (size cut to what was
    // left, possibly 0), kError on failure.
    int ReadBlock(int32_t index, void* buffer, uint32_t* size);
    void Close();

    bool IsOpen() const { return m_file.IsOpen(); }
    Failure LastFailure() const { return m_failure; }
    const std::u16string& Path() const { return m_path; }
    const PackageHeader& Header() const { return m_header; }
    const std::vector<PackageRecord>& Records() const { return m_records; }

private:
    bool Fail(Failure failure);
    bool IsValidIndex(int32_t index) const;

    std::u16string m_path;
    lexstore::platform::File m_file {lexstore::platform::Environment {}};
    PackageHeader m_header;
    std::vector<PackageRecord> m_records;
    uint64_t m_position = 0;
    bool m_positionKnown = false;
    Failure m_failure = Failure::None;
};

}  // namespace lexsetup
