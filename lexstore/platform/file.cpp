// What the file class does the same way on every system: it forwards to the
// file system it was made with.
#include "platform/platform.h"

namespace lexstore::platform {
namespace {

// How long a waiting lock sleeps between attempts.
constexpr uint32_t kLockRetryMilliseconds = 5;

}  // namespace

// Closing here releases the handle when a File goes out of scope; a moved-from File holds
// kNoHandle, so its destructor closes nothing.
File::~File() { Close(); }

// The source is left holding kNoHandle, so only this object ever closes the handle; both keep
// pointing at the same file system and clock.
File::File(File&& other) noexcept : m_files(other.m_files), m_clock(other.m_clock), m_handle(other.m_handle) {
    other.m_handle = FileSystem::kNoHandle;
}

// The self-check matters: without it, Close would release the very handle this object is about to
// keep.
File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        m_files = other.m_files;
        m_clock = other.m_clock;
        m_handle = other.m_handle;
        other.m_handle = FileSystem::kNoHandle;
    }
    return *this;
}

bool File::Open(const char16_t* path, FileAccess access, FileShare share, FileCreation creation) {
    // Any file already open is closed first, so a failed Open leaves the object closed with
    // kNoHandle rather than still holding the old file.
    Close();
    if (path == nullptr || *path == u'\0') return false;
    m_handle = m_files->Open(path, access, share, creation);
    return m_handle != FileSystem::kNoHandle;
}

bool File::IsOpen() const { return m_handle != FileSystem::kNoHandle; }

bool File::Size(uint64_t* size) const { return IsOpen() && m_files->Size(m_handle, size); }

bool File::Seek(uint64_t offset, uint64_t* reached) {
    uint64_t at = 0;
    if (!IsOpen() || !m_files->Seek(m_handle, offset, &at)) return false;
    if (reached != nullptr) *reached = at;
    return true;
}

bool File::SeekEnd(uint64_t* end) { return IsOpen() && m_files->SeekEnd(m_handle, end); }

bool File::Read(void* buffer, uint32_t length, uint32_t* got) {
    uint32_t done = 0;
    if (!IsOpen() || !m_files->Read(m_handle, buffer, length, &done)) return false;
    if (got != nullptr) *got = done;
    return true;
}

// The default for systems without a positioned read: a seek that lands anywhere other than offset
// counts as failure, and a short read at the end still succeeds with fewer bytes in got.
bool FileSystem::ReadAt(Handle file, uint64_t offset, void* buffer, uint32_t length, uint32_t* got) {
    uint64_t reached = 0;
    return Seek(file, offset, &reached) && reached == offset && Read(file, buffer, length, got);
}

bool FileSystem::Append(Handle file, const void* data, uint32_t length, uint64_t* offset) {
    uint32_t written = 0;
    // Finding the end and writing there are two separate calls, so another writer can append in
    // between; a short write is a failure.
    return SeekEnd(file, offset) && Write(file, data, length, &written) && written == length;
}

bool File::Append(const void* data, uint32_t length, uint64_t* offset) {
    return IsOpen() && m_files->Append(m_handle, data, length, offset);
}

bool File::AppendsAtomically() const { return IsOpen() && m_files->AppendsAtomically(); }

bool File::ReadAt(uint64_t offset, void* buffer, uint64_t length) {
    if (!IsOpen()) return false;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        // The file system reads at most a uint32_t at a time, so the read is split into pieces of
        // at most 0x40000000 bytes; for example, 0xA0000000 bytes become 0x40000000, 0x40000000
        // and 0x20000000. A zero length returns true without reading.
        const uint32_t piece = length > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(length);
        uint32_t got = 0;
        // Any piece that comes back short fails the whole call, and the buffer may already hold
        // the earlier pieces.
        if (!m_files->ReadAt(m_handle, offset, bytes, piece, &got) || got != piece) return false;
        bytes += piece;
        offset += piece;
        length -= piece;
    }
    return true;
}

bool File::Write(const void* data, uint32_t length, uint32_t* written) {
    uint32_t done = 0;
    const bool ok = IsOpen() && m_files->Write(m_handle, data, length, &done);
    // The count is passed back even on failure, so the caller learns how much reached the file.
    if (written != nullptr) *written = done;
    return ok && done == length;
}

bool File::Truncate() { return IsOpen() && m_files->Truncate(m_handle); }

bool File::Sync() { return IsOpen() && m_files->Sync(m_handle); }

bool File::Lock(uint64_t offset, uint64_t length, uint32_t waitMilliseconds, LockMode mode) {
    if (!IsOpen()) return false;
    const uint32_t start = m_clock->TickCount();
    for (;;) {
        if (m_files->TryLock(m_handle, offset, length, mode)) return true;
        // Unsigned subtraction survives the tick count wrapping: a start of 0xFFFFFFF0 and a
        // current tick of 0x10 give 0x20, that is 32 ms. At least one attempt is always made, so a
        // wait of 0 means try once.
        if (waitMilliseconds != kWaitForever && m_clock->TickCount() - start >= waitMilliseconds) return false;
        m_clock->Sleep(kLockRetryMilliseconds);
    }
}

void File::Unlock(uint64_t offset, uint64_t length) {
    if (IsOpen()) m_files->Unlock(m_handle, offset, length);
}

void File::Close() {
    if (IsOpen()) m_files->Close(m_handle);
    // The handle is reset even when nothing was open, so Close can be called any number of times.
    m_handle = FileSystem::kNoHandle;
}

}  // namespace lexstore::platform
