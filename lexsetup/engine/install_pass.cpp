// The installation pass: every pending entry is copied out of its archive
// in blocks of 2048 bytes into a new file beside its target, which replaces
// the target only once it is whole and on the disk: an installed dictionary
// is never written over in place, and a failed entry leaves it untouched.
#include "engine/file_replacement.h"
#include "engine/install_engine.h"
#include "engine/install_messages.h"
#include "engine/win32_text.h"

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
    // A file the host's service holds cannot be replaced: the service is
    // stopped before anything is copied, and a file still held after that
    // stays as it is.
    if (!FreeFromHostService(entry.targetPath)) return false;
    if (!reader.SeekEntry(entry.index)) return false;
    EntryFiles& files = Files();
    const std::u16string temporary = TemporaryPathOf(entry.targetPath);
    if (!files.CreateTarget(temporary)) return false;
    attempt.temporaryCreated = true;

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
    // A dictionary written in part is a damaged dictionary: a failed write,
    // flush or close fails the entry like a failed read. The new file is on
    // the disk before it takes the target's name.
    const bool flushed = copied && files.FlushTarget();
    const bool closed = files.CloseTarget();
    if (!flushed || !closed || !ReplaceWith(files, temporary, entry.targetPath)) return false;
    attempt.temporaryCreated = false;

    // A backup an earlier installer could not put back is no longer needed.
    const std::u16string backup = BackupPathOf(entry.targetPath);
    if (GetFileAttributesW(Wide(backup)) != INVALID_FILE_ATTRIBUTES) files.Remove(backup);
    MergeDictConfig(entry);
    CopyDictImage(entry.name);
    Send(window, WM_ENTRY_SUCCEEDED, entry.displayName, entry.action);
    return true;
}

bool InstallEngine::RollbackEntry(HWND window, const PackageEntry& entry, const EntryAttempt& attempt) {
    // The target was not touched: only the new content's temporary goes.
    if (attempt.temporaryCreated) Files().Remove(TemporaryPathOf(entry.targetPath));
    return Send(window, WM_ENTRY_FAILED, entry.displayName, entry.action) == 1;
}

}  // namespace lexsetup
