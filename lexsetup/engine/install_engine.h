// The install engine: lists the packages beside the installer and the
// dictionaries the host has installed, and decides for every package entry
// whether it is installed, upgraded or left alone.
#pragma once

#include "install_model.h"

#include <string>
#include <vector>

namespace lexsetup {

class InstallEngine {
public:
    // The packages and the date library beside the installer's executable.
    InstallEngine();
    // The packages and the date library in programDir (ending in a path
    // separator); dates must outlive the engine.
    InstallEngine(std::u16string programDir, DateLibrary& dates);

    // Rebuilds list from the ".dir" archives in the program folder; false
    // when the folder is unknown or an archive cannot be read.
    bool ScanPackages(std::vector<PackageFile>& list);
    // Fills the package's entries from its archive; false when it cannot be read.
    bool ListPackageEntries(PackageFile& package);
    // Rebuilds list from the ".dic" and ".dip" files in the host's dictionary
    // data folder; false when the host's folder is unknown.
    bool ScanInstalled(std::vector<InstalledDictionary>& list);
    // Gives every entry its action and target path.
    bool DecideActions(std::vector<PackageFile>& packages, const std::vector<InstalledDictionary>& installed);
    // Scans both sides and decides; the first success is kept for the process.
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

    bool IsPrepared() const { return m_prepared; }
    const std::vector<PackageFile>& Packages() const { return m_packages; }
    const std::vector<InstalledDictionary>& Installed() const { return m_installed; }

private:
    bool ProgramDir(std::u16string& dir) const;
    DateLibrary& Dates() const;

    std::u16string m_programDir;  // empty: the installer's own folder
    DateLibrary* m_dates = nullptr;  // null: the library beside the installer
    bool m_prepared = false;
    std::vector<PackageFile> m_packages;
    std::vector<InstalledDictionary> m_installed;
};

}  // namespace lexsetup
