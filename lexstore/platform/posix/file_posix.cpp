/*
 * Implements the FileSystem contract on POSIX descriptors, with each handle holding a plain
 * descriptor in the wider intptr_t. UTF-16 paths are converted to UTF-8 through ICU before every
 * call that names a file, and calls that can be interrupted by a signal are retried on EINTR.
 * Byte-range locks are open-file-description locks set with fcntl, and appends rely on O_APPEND,
 * so AppendsAtomically reports true. SystemFiles hands out a single PosixFiles object with no
 * state of its own. The FileShare argument is ignored.
 */
#include "platform/platform.h"
#include "platform/posix/path_utf8.h"

#include <unicode/ustring.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lexstore::platform {

std::string PathToUtf8(const char16_t* path) {
    if (path == nullptr) return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    // The first call only measures; with no buffer it reports U_BUFFER_OVERFLOW_ERROR and the byte
    // count needed. Unpaired surrogates become U+FFFD.
    u_strToUTF8WithSub(nullptr, 0, &needed, path, -1, 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    std::string out(static_cast<size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), needed, nullptr, path, -1, 0xFFFD, nullptr, &status);
    // With a capacity of exactly needed, ICU only warns that it wrote no terminator, which
    // U_FAILURE does not count; std::string supplies its own. A null, empty or failed path yields
    // an empty string, which callers treat as failure.
    if (U_FAILURE(status)) return {};
    return out;
}

namespace {

int Descriptor(FileSystem::Handle handle) { return static_cast<int>(handle); }

// Open-file-description locks: unlike the classic record locks they belong
// to the descriptor, so they exclude other descriptors of this process too
// and do not vanish when some other descriptor of the file is closed.
bool SetLock(int fd, short type, uint64_t offset, uint64_t length) {
    // Ranges whose end would pass INT64_MAX cannot be expressed as off_t and are refused. A length
    // of 0 reaches fcntl as l_len 0, which locks from offset to the end of the file and beyond.
    if (offset > static_cast<uint64_t>(INT64_MAX) || length > static_cast<uint64_t>(INT64_MAX) - offset) return false;
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(offset);
    range.l_len = static_cast<off_t>(length);
    int result;
    do {
        // F_OFD_SETLK never waits and fails at once on a conflicting holder, which is TryLock's
        // contract; File::Lock does any waiting.
        result = ::fcntl(fd, F_OFD_SETLK, &range);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

class PosixFiles final : public FileSystem {
public:
    Handle Open(const char16_t* path, FileAccess access, FileShare, FileCreation creation) override {
        const std::string name = PathToUtf8(path);
        if (name.empty()) return kNoHandle;
        int flags = (access == FileAccess::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
        // ReadAppend opens read-write as well, and O_APPEND makes every write land at the current
        // end.
        if (access == FileAccess::ReadAppend) flags |= O_APPEND;
        if (creation == FileCreation::OpenOrCreate) flags |= O_CREAT;
        if (creation == FileCreation::CreateNew) flags |= O_CREAT | O_EXCL;
        int fd;
        do {
            fd = ::open(name.c_str(), flags, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return kNoHandle;
        struct stat st {};
        // Opening a directory read-only succeeds on POSIX, so fstat is used here to reject it as
        // the contract requires.
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd);
            return kNoHandle;
        }
        return fd;
    }

    bool Size(Handle file, uint64_t* size) override {
        struct stat st {};
        if (::fstat(Descriptor(file), &st) != 0) return false;
        *size = static_cast<uint64_t>(st.st_size);
        return true;
    }

    bool Seek(Handle file, uint64_t offset, uint64_t* reached) override {
        if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
        const off_t at = ::lseek(Descriptor(file), static_cast<off_t>(offset), SEEK_SET);
        if (at < 0) return false;
        *reached = static_cast<uint64_t>(at);
        return true;
    }

    bool SeekEnd(Handle file, uint64_t* end) override {
        const off_t at = ::lseek(Descriptor(file), 0, SEEK_END);
        if (at < 0) return false;
        *end = static_cast<uint64_t>(at);
        return true;
    }

    bool Read(Handle file, void* buffer, uint32_t length, uint32_t* got) override {
        uint32_t done = 0;
        auto* bytes = static_cast<char*>(buffer);
        while (done < length) {
            const ssize_t n = ::read(Descriptor(file), bytes + done, length - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            // A zero return is the end of the file: the call succeeds with fewer bytes.
            if (n == 0) break;
            done += static_cast<uint32_t>(n);
        }
        *got = done;
        return true;
    }

    bool ReadAt(Handle file, uint64_t offset, void* buffer, uint32_t length, uint32_t* got) override {
        // Keeps offset plus length within off_t; for example, an offset of INT64_MAX - 10 with a
        // length of 20 is refused. pread leaves the descriptor's position untouched.
        if (offset > static_cast<uint64_t>(INT64_MAX) - length) return false;
        uint32_t done = 0;
        auto* bytes = static_cast<char*>(buffer);
        while (done < length) {
            const ssize_t n = ::pread(Descriptor(file), bytes + done, length - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) break;
            done += static_cast<uint32_t>(n);
        }
        *got = done;
        return true;
    }

    bool Write(Handle file, const void* data, uint32_t length, uint32_t* written) override {
        uint32_t done = 0;
        const auto* bytes = static_cast<const char*>(data);
        while (done < length) {
            const ssize_t n = ::write(Descriptor(file), bytes + done, length - done);
            if (n < 0 && errno == EINTR) continue;
            // A zero-byte write or an error ends the loop, and written reports what landed.
            if (n <= 0) break;
            done += static_cast<uint32_t>(n);
        }
        *written = done;
        return done == length;
    }

    // On a descriptor opened with O_APPEND the system puts every write at
    // the end as it makes it. A short write is a failure: the rest could
    // land after another writer's bytes.
    bool Append(Handle file, const void* data, uint32_t length, uint64_t* offset) override {
        ssize_t n;
        do {
            n = ::write(Descriptor(file), data, length);
        } while (n < 0 && errno == EINTR);
        if (n < 0 || static_cast<uint32_t>(n) != length) return false;
        const off_t end = ::lseek(Descriptor(file), 0, SEEK_CUR);
        if (end < static_cast<off_t>(length)) return false;
        *offset = static_cast<uint64_t>(end) - length;
        return true;
    }

    bool AppendsAtomically() const override { return true; }

    bool Truncate(Handle file) override {
        const off_t at = ::lseek(Descriptor(file), 0, SEEK_CUR);
        return at >= 0 && ::ftruncate(Descriptor(file), at) == 0;
    }

    bool Sync(Handle file) override { return ::fsync(Descriptor(file)) == 0; }

    bool TryLock(Handle file, uint64_t offset, uint64_t length, LockMode mode) override {
        return SetLock(Descriptor(file), mode == LockMode::Shared ? F_RDLCK : F_WRLCK, offset, length);
    }

    void Unlock(Handle file, uint64_t offset, uint64_t length) override {
        SetLock(Descriptor(file), F_UNLCK, offset, length);
    }

    void Close(Handle file) override { ::close(Descriptor(file)); }

    bool Remove(const char16_t* path) override {
        const std::string name = PathToUtf8(path);
        // ENOENT counts as success, because the file being gone is what was asked for.
        return !name.empty() && (::unlink(name.c_str()) == 0 || errno == ENOENT);
    }

    // A new or removed directory entry survives a power loss only once the
    // directory itself is synced.
    bool SyncDirectoryOf(const char16_t* path) override {
        const std::string name = PathToUtf8(path);
        const size_t slash = name.rfind('/');
        // For example, "db/a.lex" gives "db", "/a.lex" gives "/", and a bare "a.lex" gives ".".
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        return synced;
    }
};

}  // namespace

FileSystem& SystemFiles() {
    // The function-local static is built on the first call, and C++ makes that initialisation
    // thread-safe.
    static PosixFiles files;
    return files;
}

PathAttributes QueryPathAttributes(const char16_t* path) {
    PathAttributes attributes;
    const std::string name = PathToUtf8(path);
    struct stat st {};
    // Any stat failure, not only a missing path, reports the path as absent; stat follows symbolic
    // links.
    if (name.empty() || ::stat(name.c_str(), &st) != 0) return attributes;
    attributes.exists = true;
    attributes.directory = S_ISDIR(st.st_mode);
    return attributes;
}

}  // namespace lexstore::platform
