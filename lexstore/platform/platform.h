// The seam between the engines and the operating system. Engine code reaches
// files, clocks, locales and text conversion only through these calls; the
// win32 implementation makes the real Windows calls, the posix one gives the
// same contracts on Linux (ICU for collation and code pages).
#pragma once

#include "platform/environment.h"

#include <cstdint>
#include <string>

namespace lexstore::platform {

// A file opened through an environment's file system; waiting locks are
// timed by its clock.
class File {
public:
    explicit File(const Environment& environment) : m_files(&environment.files), m_clock(&environment.clock) {}
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const char16_t* path, FileAccess access, FileShare share, FileCreation creation);
    bool IsOpen() const;
    bool Size(uint64_t* size) const;
    // Moves to offset; reached receives the position the system reports.
    bool Seek(uint64_t offset, uint64_t* reached);
    // Moves to the end; end receives its position.
    bool SeekEnd(uint64_t* end);
    // A short read at the end of the file is a success with fewer bytes.
    bool Read(void* buffer, uint32_t length, uint32_t* got);
    // Exactly length bytes at offset: the position reached and the count
    // read must both be as asked.
    bool ReadAt(uint64_t offset, void* buffer, uint64_t length);
    bool Write(const void* data, uint32_t length, uint32_t* written);
    // For a file opened with ReadAppend: writes data at the end, offset
    // receiving where it begins. When AppendsAtomically(), other handles'
    // appends cannot come between finding the end and writing there.
    bool Append(const void* data, uint32_t length, uint64_t* offset);
    bool AppendsAtomically() const;
    // Cuts the file at the current position.
    bool Truncate();
    // Waits until what was written is on the disk.
    bool Sync();
    // Takes a lock on a byte range (which may lie past the end), waiting up
    // to waitMilliseconds for another holder to let go (kWaitForever: as
    // long as it takes).
    bool Lock(uint64_t offset, uint64_t length, uint32_t waitMilliseconds, LockMode mode = LockMode::Exclusive);
    void Unlock(uint64_t offset, uint64_t length);
    void Close();

private:
    FileSystem* m_files;
    Clock* m_clock;
    FileSystem::Handle m_handle = FileSystem::kNoHandle;
};

constexpr uint32_t kWaitForever = UINT32_MAX;

struct PathAttributes {
    bool exists = false;
    bool directory = false;
};
PathAttributes QueryPathAttributes(const char16_t* path);

// Asks for a large table not yet written to be backed by large pages, where
// the system grants them without privileges, so that searches jumping about
// in it miss the address-translation cache less. Only a hint.
void AdviseLargePages(void* data, size_t size);

// The operating system's platform family, as GetVersionEx reports it.
constexpr uint32_t kPlatformWin32s = 0;
constexpr uint32_t kPlatformWindows9x = 1;
constexpr uint32_t kPlatformNT = 2;
uint32_t PlatformFamily();

constexpr uint32_t kLocaleEnglishUS = 0x0409;
uint32_t SystemDefaultLocale();

// Locale-aware comparison with the CompareString contract: lengths of -1 mean
// NUL-terminated; the result is one of the values below, or kCompareFailed
// when the locale or the flags are refused.
constexpr int kCompareFailed = 0;
constexpr int kCompareLess = 1;
constexpr int kCompareEqual = 2;
constexpr int kCompareGreater = 3;
constexpr uint32_t kIgnoreCase = 0x0001;   // NORM_IGNORECASE
constexpr uint32_t kStringSort = 0x1000;   // SORT_STRINGSORT

int CompareUtf16(uint32_t lcid, uint32_t flags, const char16_t* first, int32_t firstLength,
                 const char16_t* second, int32_t secondLength);
// A NUL-terminated text's sort key: keys in byte order (unsigned, a key
// before any longer one it begins) are in the order CompareUtf16 gives
// with the same locale and flags, equal keys for texts it calls equal.
// False where the system offers no such keys (callers then compare), and
// when the locale or the flags are refused.
bool SortKeyUtf16(uint32_t lcid, uint32_t flags, const char16_t* text, std::string* key);
// The same on multibyte text in the locale's ANSI code page.
int CompareMultiByte(uint32_t lcid, uint32_t flags, const char* first, int32_t firstLength,
                     const char* second, int32_t secondLength);

// Conversion with the WideCharToMultiByte contract: a source length of -1
// converts the terminator too; a capacity of 0 asks for the size needed;
// failure (unknown code page, buffer too small) gives 0. Characters the code
// page cannot hold become its default character.
constexpr uint32_t kCodePageAnsi = 0;  // CP_ACP
int32_t ToMultiByte(uint32_t codePage, const char16_t* source, int32_t sourceLength, char* target,
                    int32_t capacity);

// Resolves a host name to its first IPv4 address (first octet in the most
// significant byte) with the system resolver; blocks while it works.
bool ResolveHostName(const char* name, uint32_t* address);

}  // namespace lexstore::platform
