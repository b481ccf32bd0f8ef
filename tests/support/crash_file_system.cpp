/*
 * Wraps a real file system to simulate a crash. For each path it keeps the bytes known to be
 * durable plus a list of changes pending since the last sync, and Crash rewrites every file from
 * that record. FailFrom makes the nth change and every later one fail. Before registers one-shot
 * actions that run ahead of a read or write on a matching path. Open snapshots files that already
 * existed as durable, Sync makes the current contents durable, and SyncDirectoryOf settles which
 * files in a folder durably exist. Crash only works on what passed through this object since the
 * records were last cleared.
 */
#include "support/crash_file_system.h"

#include "platform/platform.h"

#include <algorithm>

namespace lexstore::testing {
namespace {

// With no separator the folder is empty, so all bare names share one folder.
std::u16string FolderOf(const std::u16string& path) {
    const size_t separator = path.find_last_of(u"/\\");
    return separator == std::u16string::npos ? std::u16string() : path.substr(0, separator);
}

// A null data pointer records a truncation at offset. Otherwise the bytes are written in place,
// growing the buffer with zeros: 4 bytes plus 2 written at offset 6 gives 8 bytes, and bytes 4 and
// 5 are zero.
void Apply(std::vector<uint8_t>& bytes, uint64_t offset, const std::vector<uint8_t>* data) {
    if (data == nullptr) {
        bytes.resize(static_cast<size_t>(offset));
        return;
    }
    if (bytes.size() < offset + data->size()) bytes.resize(static_cast<size_t>(offset + data->size()));
    std::copy(data->begin(), data->end(), bytes.begin() + static_cast<ptrdiff_t>(offset));
}

}  // namespace

CrashFileSystem::CrashFileSystem(platform::FileSystem& real) : FileSystemWrapper(real) {}

// Restarts the count. An nth of 0 turns failing off, because Allow ignores a zero m_failAt.
void CrashFileSystem::FailFrom(uint32_t nth) {
    m_failAt = nth;
    m_changes = 0;
    m_failing = false;
}

void CrashFileSystem::Before(Operation operation, std::u16string pathPart, std::function<void()> action) {
    m_before.push_back({operation, std::move(pathPart), std::move(action)});
}

// Every change is counted. Once the count reaches m_failAt, m_failing stays set, so with
// FailFrom(3) the first two changes pass and the third and all later ones fail, until FailFrom or
// Crash resets it.
bool CrashFileSystem::Allow() {
    ++m_changes;
    if (m_failAt != 0 && m_changes >= m_failAt) m_failing = true;
    return !m_failing;
}

// pathPart is matched as a substring of the handle's path; only the first matching action runs,
// and only once.
void CrashFileSystem::RunBefore(Operation operation, Handle file) {
    const std::u16string path = m_open[file].path;
    for (auto it = m_before.begin(); it != m_before.end(); ++it) {
        if (it->operation == operation && path.find(it->pathPart) != std::u16string::npos) {
            // Taken off first: the action may well come back to this double.
            const std::function<void()> action = std::move(it->action);
            m_before.erase(it);
            action();
            return;
        }
    }
}

// Reads through the target so that nothing is counted as a change. A short read keeps only the
// bytes read. The file is left at position 0, so callers must seek back.
std::vector<uint8_t> CrashFileSystem::Contents(Handle file) {
    uint64_t size = 0, reached = 0;
    std::vector<uint8_t> bytes;
    if (!Target().Size(file, &size) || size == 0 || !Target().Seek(file, 0, &reached)) return bytes;
    bytes.resize(static_cast<size_t>(size));
    uint32_t got = 0;
    Target().Read(file, bytes.data(), static_cast<uint32_t>(size), &got);
    bytes.resize(got);
    Target().Seek(file, 0, &reached);
    return bytes;
}

platform::FileSystem::Handle CrashFileSystem::Open(const char16_t* path, platform::FileAccess access,
                                                   platform::FileShare share, platform::FileCreation creation) {
    const std::u16string name(path);
    // Checked before opening, since opening may create the file.
    const bool existed = platform::QueryPathAttributes(path).exists;
    // Without atomic appends a file opened for appending is written where
    // its position is, as on such a system.
    if (!m_atomicAppends && access == platform::FileAccess::ReadAppend) access = platform::FileAccess::ReadWrite;
    const Handle file = Target().Open(path, access, share, creation);
    if (file == kNoHandle) return file;
    m_open[file] = OpenFile {name, 0};
    auto [entry, first] = m_files.try_emplace(name);
    // Only the first sight of a path that already existed takes a snapshot; later opens keep the
    // record as it stands.
    if (first && existed) {
        // What was there before this double looked counts as on the disk.
        entry->second.durablyThere = true;
        entry->second.durable = Contents(file);
    }
    // A created file exists only as a pending empty file. durablyThere stays false, so Crash
    // deletes it unless a folder sync settled it first.
    if (!existed) entry->second.pending.push_back({0, std::nullopt});  // created empty
    return file;
}

bool CrashFileSystem::Seek(Handle file, uint64_t offset, uint64_t* reached) {
    if (!Target().Seek(file, offset, reached)) return false;
    m_open[file].position = *reached;
    return true;
}

bool CrashFileSystem::SeekEnd(Handle file, uint64_t* end) {
    if (!Target().SeekEnd(file, end)) return false;
    m_open[file].position = *end;
    return true;
}

bool CrashFileSystem::Read(Handle file, void* buffer, uint32_t length, uint32_t* got) {
    RunBefore(Operation::Read, file);
    if (!Target().Read(file, buffer, length, got)) return false;
    m_open[file].position += *got;
    return true;
}

bool CrashFileSystem::Write(Handle file, const void* data, uint32_t length, uint32_t* written) {
    RunBefore(Operation::Write, file);
    *written = 0;
    if (!Allow()) return false;
    OpenFile& open = m_open[file];
    const bool ok = Target().Write(file, data, length, written);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Only the bytes actually written are recorded, at the tracked position, even when the write
    // reported failure.
    m_files[open.path].pending.push_back({open.position, std::vector<uint8_t>(bytes, bytes + *written)});
    open.position += *written;
    return ok;
}

bool CrashFileSystem::Append(Handle file, const void* data, uint32_t length, uint64_t* offset) {
    RunBefore(Operation::Write, file);
    if (!Allow()) return false;
    OpenFile& open = m_open[file];
    if (!Target().Append(file, data, length, offset)) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The change goes where the target placed the append, not at the tracked position.
    m_files[open.path].pending.push_back({*offset, std::vector<uint8_t>(bytes, bytes + length)});
    open.position = *offset + length;
    return true;
}

bool CrashFileSystem::Truncate(Handle file) {
    if (!Allow()) return false;
    const OpenFile& open = m_open[file];
    m_files[open.path].pending.push_back({open.position, std::nullopt});
    return Target().Truncate(file);
}

bool CrashFileSystem::Sync(Handle file) {
    if (!Allow() || !Target().Sync(file)) return false;
    Tracked& tracked = m_files[m_open[file].path];
    tracked.durable = Contents(file);
    tracked.pending.clear();
    uint64_t reached = 0;
    // Contents left the file at 0, so the tracked position is restored for the caller's next
    // write.
    Target().Seek(file, m_open[file].position, &reached);
    return true;
}

bool CrashFileSystem::TryLock(Handle file, uint64_t offset, uint64_t length, platform::LockMode mode) {
    return Target().TryLock(file, offset, length, mode);
}

void CrashFileSystem::Close(Handle file) {
    // Only the handle is dropped; the path's record stays for Crash.
    m_open.erase(file);
    Target().Close(file);
}

bool CrashFileSystem::Remove(const char16_t* path) {
    if (!Allow()) return false;
    // Until its folder is synced, a removed file may come back as it was
    // (its record here stays as it is).
    return Target().Remove(path);
}

bool CrashFileSystem::SyncDirectoryOf(const char16_t* path) {
    if (!Allow() || !Target().SyncDirectoryOf(path)) return false;
    const std::u16string folder = FolderOf(path);
    for (auto& [name, tracked] : m_files) {
        // A file removed since the last folder sync becomes durably gone, and a created one
        // durably there.
        if (FolderOf(name) == folder) tracked.durablyThere = platform::QueryPathAttributes(name.c_str()).exists;
    }
    return true;
}

void CrashFileSystem::Crash(Loss loss, const std::u16string& kept) {
    m_failAt = 0;
    m_failing = false;
    m_before.clear();
    if (loss == Loss::Nothing) {
        // Loss::Nothing drops all records and leaves the disk as it is.
        for (auto& [name, tracked] : m_files) tracked = Tracked {};
        m_files.clear();
        return;
    }
    for (auto& [name, tracked] : m_files) {
        if (!tracked.durablyThere) {
            // A file whose existence was never made durable is deleted.
            Target().Remove(name.c_str());
            continue;
        }
        // Pending changes are lost unless the loss kind restores them below.
        std::vector<uint8_t> bytes = tracked.durable;
        // OneFileKept keeps every pending change of the file whose path ends with kept.
        const bool keptWhole = loss == Loss::OneFileKept && !kept.empty() && name.size() >= kept.size() &&
                               name.compare(name.size() - kept.size(), kept.size(), kept) == 0;
        if (keptWhole) {
            for (const Change& change : tracked.pending) {
                Apply(bytes, change.offset, change.bytes ? &*change.bytes : nullptr);
            }
        }
        if (loss == Loss::TornLastWrite) {
            for (size_t i = 0; i < tracked.pending.size(); ++i) {
                const Change& change = tracked.pending[i];
                if (i + 1 < tracked.pending.size() || !change.bytes) {
                    Apply(bytes, change.offset, change.bytes ? &*change.bytes : nullptr);
                } else {
                    // The last change, if it is a write, lands only half: 5 bytes leave 2. A
                    // trailing truncation is applied whole.
                    const std::vector<uint8_t> half(change.bytes->begin(),
                                                    change.bytes->begin() + change.bytes->size() / 2);
                    Apply(bytes, change.offset, &half);
                }
            }
        }
        const Handle file = Target().Open(name.c_str(), platform::FileAccess::ReadWrite,
                                        platform::FileShare::ReadWrite, platform::FileCreation::OpenOrCreate);
        if (file == kNoHandle) continue;
        uint64_t reached = 0;
        uint32_t written = 0;
        Target().Seek(file, 0, &reached);
        if (!bytes.empty()) Target().Write(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
        // Cuts the file at the end of the rebuilt bytes, so a 100-byte file rebuilt to 60 bytes
        // ends at 60.
        Target().Truncate(file);
        Target().Close(file);
    }
    // Records are cleared, so the next Open takes a fresh snapshot.
    m_files.clear();
}

}  // namespace lexstore::testing
