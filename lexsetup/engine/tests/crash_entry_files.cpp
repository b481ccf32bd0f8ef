/*
 * Each change (creation, write, flush, rename, removal, attribute change, profile write) first
 * counts itself through Allow and fails before reaching the disk once the cut is reached. Opening
 * and closing a target are never counted. For every file touched, m_written keeps the bytes it
 * held at its last flush (or when first seen) and whether it changed since. Renames and removals
 * keep that record under the file's current name. LosePower rewrites each changed file from its
 * record.
 */
#include "engine/tests/crash_entry_files.h"

#include "engine/file_replacement.h"

#include <filesystem>
#include <fstream>

namespace lexsetup::testing {

void CrashEntryFiles::Changed(const std::u16string& path) {
    // try_emplace adds a record only the first time a path is seen, so the baseline is taken once,
    // before the first change lands on the disk.
    auto [written, first] = m_written.try_emplace(path);
    // A file this double has not seen yet was on the disk as it is.
    if (first) ReadWholeFile(path, written->second.flushed);
    written->second.changedSince = true;
}

bool CrashEntryFiles::CreateTarget(const std::u16string& path) {
    if (!Allow() || !EntryFilesWrapper::CreateTarget(path)) return false;
    m_open = path;
    // A created target starts from empty bytes marked changed: a power loss before its first flush
    // leaves it as a zero-byte file.
    m_written[path] = Written {"", true};
    return true;
}

bool CrashEntryFiles::OpenTarget(const std::u16string& path) {
    // Not counted as a change and never cut; it only sets the path that later writes and flushes
    // are recorded under.
    if (!EntryFilesWrapper::OpenTarget(path)) return false;
    m_open = path;
    return true;
}

bool CrashEntryFiles::WriteTarget(const void* data, uint32_t size) {
    if (!Allow()) return false;
    // Changed runs before the base write, so a file seen for the first time is read while it still
    // holds its old bytes.
    Changed(m_open);
    return EntryFilesWrapper::WriteTarget(data, size);
}

bool CrashEntryFiles::FlushTarget() {
    if (!Allow() || !EntryFilesWrapper::FlushTarget()) return false;
    // After a successful flush the file on disk becomes the new baseline; operator[] adds the
    // record if the target was never written.
    Written& written = m_written[m_open];
    ReadWholeFile(m_open, written.flushed);
    written.changedSince = false;
    return true;
}

bool CrashEntryFiles::CloseTarget() {
    m_open.clear();
    return EntryFilesWrapper::CloseTarget();
}

bool CrashEntryFiles::Rename(const std::u16string& from, const std::u16string& to) {
    if (!Allow() || !EntryFilesWrapper::Rename(from, to)) return false;
    // The name moves with the file, flushed or not.
    const auto moved = m_written.find(from);
    if (moved != m_written.end()) {
        m_written[to] = moved->second;
        m_written.erase(from);
    } else {
        // A file this double never saw now lies under to, so any older record for that name no
        // longer describes it.
        m_written.erase(to);
    }
    return true;
}

bool CrashEntryFiles::Remove(const std::u16string& path) {
    if (!Allow() || !EntryFilesWrapper::Remove(path)) return false;
    m_written.erase(path);
    return true;
}

bool CrashEntryFiles::SetAttributes(const std::u16string& path, uint32_t attributes) {
    // Counted toward the cut, but LosePower does not restore attributes.
    return Allow() && EntryFilesWrapper::SetAttributes(path, attributes);
}

bool CrashEntryFiles::WriteIniValue(const std::u16string& file, const std::u16string& section, const wchar_t* key,
                                    const wchar_t* value) {
    if (!Allow()) return false;
    // Profile writes are snapshotted like target writes, so LosePower restores the ini file too.
    Changed(file);
    return EntryFilesWrapper::WriteIniValue(file, section, key, value);
}

void CrashEntryFiles::LosePower() {
    // The base call is neither counted nor cut, and the target is closed before its file is
    // rewritten.
    EntryFilesWrapper::CloseTarget();
    // The profile functions may hold the file open.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, nullptr);
    for (const auto& [path, written] : m_written) {
        if (!written.changedSince) continue;
        // Only files changed since their last flush are rewritten; trunc makes a created but never
        // flushed target empty again.
        std::ofstream(std::filesystem::path(path), std::ios::binary | std::ios::trunc) << written.flushed;
    }
    // Forgets every record, so the next changes take fresh baselines from the disk.
    m_written.clear();
}

}  // namespace lexsetup::testing
