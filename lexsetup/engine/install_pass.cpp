// The installation pass: every pending entry is copied out of its archive
// to its target in blocks of 2048 bytes. An upgrade first moves the
// installed file aside under its backup name, so that a failure can always
// put it back: an installed dictionary is never written over in place.
#include "entry_backup.h"
#include "host_process.h"
#include "install_engine.h"
#include "install_messages.h"
#include "win32_text.h"

namespace lexsetup {
namespace {

constexpr uint32_t kBlockBytes = 2048;

LRESULT Send(HWND window, InstallMessage message, const std::u16string& text, LPARAM lParam) {
    return SendMessageW(window, message, reinterpret_cast<WPARAM>(Wide(text)), lParam);
}

void Send(HWND window, InstallMessage message) { SendMessageW(window, message, 0, 0); }

}  // namespace

EntryFiles& InstallEngine::Files() { return m_files != nullptr ? *m_files : m_systemFiles; }

bool InstallEngine::Install(HWND window) {
    if (window == nullptr || !IsWindow(window)) return false;
    if (!m_prepared && !Prepare()) return false;

    Send(window, WM_INSTALL_START);
    for (const PackageFile& package : m_packages) {
        if (package.entries.empty()) continue;
        PackageReader reader;
        if (!reader.Open(package.fullPath)) {
            if (Send(window, WM_PACKAGE_UNREADABLE, package.fullPath, 0) == 1) continue;
            return false;
        }
        for (const PackageEntry& entry : package.entries) {
            if (entry.action == ActionNone) continue;
            EntryAttempt attempt;
            if (!ExtractEntry(entry, window, reader, attempt) && !RollbackEntry(window, entry, attempt)) return false;
        }
    }
    Send(window, WM_INSTALL_FINISHED);
    return true;
}

bool InstallEngine::ExtractEntry(const PackageEntry& entry, HWND window, PackageReader& reader,
                                 EntryAttempt& attempt) {
    Send(window, WM_ENTRY_STARTED, entry.displayName, entry.action);
    if (entry.targetPath.empty()) return false;
    if (entry.action == ActionUpgrade) {
        // The host's service may hold the installed file open.
        const bool setAside = MoveAside(entry.targetPath, attempt) ||
                              (StopHostService() && MoveAside(entry.targetPath, attempt));
        if (!setAside) return false;
    }
    if (!reader.SeekEntry(entry.index)) return false;
    EntryFiles& files = Files();
    if (!files.CreateTarget(entry.targetPath)) return false;
    attempt.targetCreated = true;

    // One block message per block tried, also for the one that failed, so
    // that the progress follows the data.
    uint8_t buffer[kBlockBytes];
    int read = PackageReader::kMoreData;
    bool copied = true;
    do {
        uint32_t size = kBlockBytes;
        read = files.ReadBlock(reader, entry.index, buffer, &size);
        copied = read != PackageReader::kError && files.WriteTarget(buffer, size);
        Send(window, WM_ENTRY_BLOCK);
    } while (copied && read == PackageReader::kMoreData);
    // A dictionary written in part is a damaged dictionary: a failed write or
    // close fails the entry like a failed read.
    const bool closed = files.CloseTarget();
    if (!copied || !closed) return false;

    if (attempt.movedAside) RevertFile(BackupPathOf(entry.targetPath), RevertDelete);
    MergeDictConfig(entry);
    CopyDictImage(entry.name);
    Send(window, WM_ENTRY_SUCCEEDED, entry.displayName, entry.action);
    return true;
}

bool InstallEngine::RollbackEntry(HWND window, const PackageEntry& entry, const EntryAttempt& attempt) {
    // Only what the attempt did is undone: a target it never opened was not
    // written, and an installed file it did not move aside was not touched.
    if (attempt.movedAside) {
        if (RevertFile(entry.targetPath, RevertRestoreBackup)) {
            SetFileAttributesW(Wide(entry.targetPath), attempt.installedAttributes);
        }
    } else if (attempt.targetCreated) {
        RevertFile(entry.targetPath, RevertDelete);
    }
    return Send(window, WM_ENTRY_FAILED, entry.displayName, entry.action) == 1;
}

}  // namespace lexsetup
