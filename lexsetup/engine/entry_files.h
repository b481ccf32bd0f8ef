// The reads and writes of one entry's copy out of its archive: the seam
// where tests make a read, a write or the closing of the target fail.
#pragma once

#include "package_reader.h"

#include <cstdint>
#include <string>

#include <windows.h>

namespace lexsetup {

// One target is open at a time.
class EntryFiles {
public:
    virtual ~EntryFiles() = default;
    // PackageReader::ReadBlock's contract.
    virtual int ReadBlock(PackageReader& reader, int32_t index, void* buffer, uint32_t* size) = 0;
    // Opens path as a new, empty file for writing (created, or truncated
    // when it exists); others may read and write it meanwhile.
    virtual bool CreateTarget(const std::u16string& path) = 0;
    // Appends all size bytes, or fails.
    virtual bool WriteTarget(const void* data, uint32_t size) = 0;
    // Closes the target; false when the system reports that the close failed.
    virtual bool CloseTarget() = 0;
};

// The package reader and the system's files.
class SystemEntryFiles : public EntryFiles {
public:
    SystemEntryFiles() = default;
    ~SystemEntryFiles() override;
    SystemEntryFiles(const SystemEntryFiles&) = delete;
    SystemEntryFiles& operator=(const SystemEntryFiles&) = delete;

    int ReadBlock(PackageReader& reader, int32_t index, void* buffer, uint32_t* size) override;
    bool CreateTarget(const std::u16string& path) override;
    bool WriteTarget(const void* data, uint32_t size) override;
    bool CloseTarget() override;

private:
    bool Release();

    HANDLE m_target = INVALID_HANDLE_VALUE;
};

}  // namespace lexsetup
