#include "platform.h"
#include "posix/path_utf8.h"

#include <unicode/ustring.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lexstore::platform {

std::string PathToUtf8(const char16_t* path) {
    if (path == nullptr) return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strToUTF8WithSub(nullptr, 0, &needed, path, -1, 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    std::string out(static_cast<size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), needed, nullptr, path, -1, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    return out;
}

bool File::Open(const char16_t* path, FileAccess access, FileShare, FileCreation creation) {
    Close();
    const std::string name = PathToUtf8(path);
    if (name.empty()) return false;
    int flags = (access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    if (creation == FileCreation::OpenOrCreate) flags |= O_CREAT;
    int fd;
    do {
        fd = ::open(name.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_handle = fd;
    return true;
}

bool File::IsOpen() const { return m_handle >= 0; }

bool File::Size(uint64_t* size) const {
    struct stat st {};
    if (!IsOpen() || ::fstat(static_cast<int>(m_handle), &st) != 0) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool File::Seek(uint64_t offset, uint64_t* reached) {
    if (!IsOpen() || offset > static_cast<uint64_t>(INT64_MAX)) return false;
    const off_t at = ::lseek(static_cast<int>(m_handle), static_cast<off_t>(offset), SEEK_SET);
    if (at < 0) return false;
    if (reached != nullptr) *reached = static_cast<uint64_t>(at);
    return true;
}

bool File::SeekEnd(uint64_t* end) {
    if (!IsOpen()) return false;
    const off_t at = ::lseek(static_cast<int>(m_handle), 0, SEEK_END);
    if (at < 0) return false;
    *end = static_cast<uint64_t>(at);
    return true;
}

bool File::Read(void* buffer, uint32_t length, uint32_t* got) {
    if (!IsOpen()) return false;
    uint32_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < length) {
        const ssize_t n = ::read(static_cast<int>(m_handle), bytes + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    if (got != nullptr) *got = done;
    return true;
}

bool File::Write(const void* data, uint32_t length, uint32_t* written) {
    if (written != nullptr) *written = 0;
    if (!IsOpen() || !detail::WriteAllowed()) return false;
    uint32_t done = 0;
    const auto* bytes = static_cast<const char*>(data);
    while (done < length) {
        const ssize_t n = ::write(static_cast<int>(m_handle), bytes + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<uint32_t>(n);
    }
    if (written != nullptr) *written = done;
    return done == length;
}

bool File::Truncate() {
    if (!IsOpen() || !detail::WriteAllowed()) return false;
    const off_t at = ::lseek(static_cast<int>(m_handle), 0, SEEK_CUR);
    return at >= 0 && ::ftruncate(static_cast<int>(m_handle), at) == 0;
}

bool File::Sync() { return IsOpen() && ::fsync(static_cast<int>(m_handle)) == 0; }

void File::Close() {
    if (m_handle >= 0) {
        ::close(static_cast<int>(m_handle));
        m_handle = -1;
    }
}

bool RemoveFile(const char16_t* path) {
    const std::string name = PathToUtf8(path);
    return !name.empty() && (::unlink(name.c_str()) == 0 || errno == ENOENT);
}

PathAttributes QueryPathAttributes(const char16_t* path) {
    PathAttributes attributes;
    const std::string name = PathToUtf8(path);
    struct stat st {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0) return attributes;
    attributes.exists = true;
    attributes.directory = S_ISDIR(st.st_mode);
    return attributes;
}

}  // namespace lexstore::platform
