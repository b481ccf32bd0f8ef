// The install engine: lists the packages beside the installer and the
// dictionaries the host has installed, decides for every package entry
// whether it is installed, upgraded or left alone, and carries that out.
#pragma once

#include "engine/entry_files.h"
#include "engine/install_model.h"

#include <string>
#include <vector>

namespace lexsetup {

class InstallEngine {
public:
    // The packages and the date library beside the installer's executable.
    InstallEngine();
    // The packages and the date library in programDir (ending in a path
    // separator); dates must outlive the engine, and so must files, which
    // (when given) makes every file change in place of the system's files.
    InstallEngine(std::u16string programDir, DateLibrary& dates, EntryFiles* files = nullptr);

    // Rebuilds list from the ".dir" archives in the program folder; false
    // when the folder is unknown or an archive cannot be read.
    bool ScanPackages(std::vector<PackageFile>& list);
    // Fills the package's entries from its archive; false when it cannot be read.
    bool ListPackageEntries(PackageFile& package);
    // Rebuilds list from the ".dic" and ".dip" files in the host's dictionary
    // data folder; false when the host's folder is unknown.
    bool ScanInstalled(std::vector<InstalledDictionary>& list);
    // Gives every entry its action and target path. The target is the file
    // the entry's name really names in the data folder, whatever spelling
    // the file system took it by; an entry for the same file as an earlier
    // one is decided on what that earlier one leaves.
    bool DecideActions(std::vector<PackageFile>& packages, const std::vector<InstalledDictionary>& installed);
    // Settles what an interrupted run left in the host's folders (leftovers.h),
    // scans both sides and decides; the first success is kept for the process.
    bool Prepare();

    // After preparing (when not yet prepared): the entries to install or
    // upgrade, or -1 when preparing fails.
    int CountPendingEntries();
    // After preparing: the 2048-byte blocks of pending data, or 0 when
    // preparing fails.
    int TotalBlocks();
    // The welcome page's list of pending entries: 安装《display name》 for
    // an install, 升级《display name》 for an upgrade, side by side.
    void DescribePending(std::u16string& text) const;

    // The installation pass, run by the wizard's worker: writes every pending
    // entry to its target and reports each step to window (install_messages.h)
    // with SendMessageW. False when window is no window, preparing fails or a
    // reply stopped the pass.
    bool Install(HWND window);
    // One entry, sending its started, block and succeeded messages. The
    // entry is written into a temporary beside its target, which replaces the
    // target once whole and on the disk (file_replacement.h). A target the
    // host's service holds is freed by stopping the service; one still held
    // fails the entry untouched. attempt records what was left on disk, for
    // RollbackEntry.
    bool ExtractEntry(const PackageEntry& entry, HWND window, PackageReader& reader, EntryAttempt& attempt);
    // Undoes a failed entry's attempt and reports the failure; true when the
    // reply lets the pass go on.
    bool RollbackEntry(HWND window, const PackageEntry& entry, const EntryAttempt& attempt);

    // Writes the entry's section of the host's configuration: "id", then the
    // description keys found in dictconfig.ini beside the installer, on a
    // copy that replaces the file whole (config_copy.h). False when the
    // host's configuration file is missing or read-only (then nothing is
    // written), or the description file is missing.
    bool MergeDictConfig(const PackageEntry& entry);
    // Copies dict_image\name.bmp beside the installer into the host's image
    // folder, replacing an older one whole.
    bool CopyDictImage(const std::u16string& name);

    // The wizard's finish: stops the host's service, enables every package
    // dictionary in the host's configuration and starts the host. False when
    // the service could not be stopped (then nothing is written) or the host
    // program is missing.
    bool ApplyAndLaunch();

    bool IsPrepared() const { return m_prepared; }
    const std::vector<PackageFile>& Packages() const { return m_packages; }
    const std::vector<InstalledDictionary>& Installed() const { return m_installed; }

private:
    void SettleLeftovers();
    bool ProgramDir(std::u16string& dir) const;
    DateLibrary& Dates() const;
    EntryFiles& Files();

    std::u16string m_programDir;  // empty: the installer's own folder
    DateLibrary* m_dates = nullptr;  // null: the library beside the installer
    EntryFiles* m_files = nullptr;  // null: m_systemFiles
    SystemEntryFiles m_systemFiles;
    bool m_prepared = false;
    std::vector<PackageFile> m_packages;
    std::vector<InstalledDictionary> m_installed;
};

}  // namespace lexsetup
