// The file changes the installer makes in the host's folders, and the
// archive reads that feed them: the seam where tests make one step fail, or
// cut the work at any step as a crash would. The install engine is given
// one when it is made (the system's by default) and keeps using it; it is
// used from the thread that runs the installation pass.
#pragma once

#include "engine/package/package_reader.h"

#include <cstdint>
#include <memory>
#include <string>

#include <windows.h>

namespace lexsetup {

// One file is open for writing at a time.
class EntryFiles {
public:
    virtual ~EntryFiles() = default;
    // PackageReader::ReadBlock's contract.
    virtual int ReadBlock(PackageReader& reader, int32_t index, void* buffer, uint32_t* size) = 0;
    // Opens path as a new, empty file for writing (created, or truncated
    // when it exists); others may read and write it meanwhile.
    virtual bool CreateTarget(const std::u16string& path) = 0;
    // Opens the existing file at path for writing, as it is.
    virtual bool OpenTarget(const std::u16string& path) = 0;
    // Appends all size bytes, or fails.
    virtual bool WriteTarget(const void* data, uint32_t size) = 0;
    // Returns once what was written to the open file is on the disk.
    virtual bool FlushTarget() = 0;
    // Closes the open file; false when the system reports that the close failed.
    virtual bool CloseTarget() = 0;
    // Gives the file at from the name to in one step, replacing the file
    // there: to names the old file or the new one, never neither. Lasting
    // once it returns.
    virtual bool Rename(const std::u16string& from, const std::u16string& to) = 0;
    // True when the file at path is gone.
    virtual bool Remove(const std::u16string& path) = 0;
    virtual bool SetAttributes(const std::u16string& path, uint32_t attributes) = 0;
    // Writes one key of an initialisation file through the system's profile
    // functions, which create the file, its section and its key as needed.
    virtual bool WriteIniValue(const std::u16string& file, const std::u16string& section, const wchar_t* key,
                               const wchar_t* value) = 0;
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
    bool OpenTarget(const std::u16string& path) override;
    bool WriteTarget(const void* data, uint32_t size) override;
    bool FlushTarget() override;
    bool CloseTarget() override;
    bool Rename(const std::u16string& from, const std::u16string& to) override;
    bool Remove(const std::u16string& path) override;
    bool SetAttributes(const std::u16string& path, uint32_t attributes) override;
    bool WriteIniValue(const std::u16string& file, const std::u16string& section, const wchar_t* key,
                       const wchar_t* value) override;

private:
    bool Open(const std::u16string& path, DWORD disposition);
    bool Release();

    HANDLE m_target = INVALID_HANDLE_VALUE;
};

// Passes every call on to another EntryFiles, or to a SystemEntryFiles of
// its own: doubles derive from it and override only the steps they change.
// A target given must outlive it.
class EntryFilesWrapper : public EntryFiles {
public:
    EntryFilesWrapper() : m_own(std::make_unique<SystemEntryFiles>()), m_target(*m_own) {}
    explicit EntryFilesWrapper(EntryFiles& target) : m_target(target) {}
    EntryFilesWrapper(const EntryFilesWrapper&) = delete;
    EntryFilesWrapper& operator=(const EntryFilesWrapper&) = delete;

    int ReadBlock(PackageReader& reader, int32_t index, void* buffer, uint32_t* size) override {
        return m_target.ReadBlock(reader, index, buffer, size);
    }
    bool CreateTarget(const std::u16string& path) override { return m_target.CreateTarget(path); }
    bool OpenTarget(const std::u16string& path) override { return m_target.OpenTarget(path); }
    bool WriteTarget(const void* data, uint32_t size) override { return m_target.WriteTarget(data, size); }
    bool FlushTarget() override { return m_target.FlushTarget(); }
    bool CloseTarget() override { return m_target.CloseTarget(); }
    bool Rename(const std::u16string& from, const std::u16string& to) override { return m_target.Rename(from, to); }
    bool Remove(const std::u16string& path) override { return m_target.Remove(path); }
    bool SetAttributes(const std::u16string& path, uint32_t attributes) override {
        return m_target.SetAttributes(path, attributes);
    }
    bool WriteIniValue(const std::u16string& file, const std::u16string& section, const wchar_t* key,
                       const wchar_t* value) override {
        return m_target.WriteIniValue(file, section, key, value);
    }

private:
    std::unique_ptr<EntryFiles> m_own;
    EntryFiles& m_target;
};

}  // namespace lexsetup
