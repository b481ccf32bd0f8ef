#include "engine/install_engine.h"

#include "engine/host_installation.h"
#include "engine/leftovers.h"

#include <climits>

namespace lexsetup {
namespace {

constexpr uint64_t kBlockSize = 2048;

bool IsPending(const PackageEntry& entry) {
    return entry.action == ActionInstall || entry.action == ActionUpgrade;
}

}  // namespace

InstallEngine::InstallEngine() = default;

InstallEngine::InstallEngine(std::u16string programDir, DateLibrary& dates, EntryFiles* files)
    : m_programDir(std::move(programDir)), m_dates(&dates), m_files(files) {}

bool InstallEngine::ProgramDir(std::u16string& dir) const {
    if (m_programDir.empty()) return GetProgramDir(dir);
    dir = m_programDir;
    return true;
}

DateLibrary& InstallEngine::Dates() const { return m_dates != nullptr ? *m_dates : InstallerDateLibrary(); }

void InstallEngine::SettleLeftovers() {
    std::u16string dictionaries, config, images;
    if (GetDictDataDir(dictionaries)) lexsetup::SettleLeftovers(Files(), dictionaries);
    if (GetLocalQueryConfigPath(config)) lexsetup::SettleLeftovers(Files(), config.substr(0, config.rfind(u'\\')));
    if (GetHostImagePath(u"", images)) lexsetup::SettleLeftovers(Files(), images.substr(0, images.size() - 1));
}

bool InstallEngine::Prepare() {
    // The decisions are made on what is really there, so what a killed run
    // left goes first. What cannot be settled stays for the next run, and
    // the decisions take it into account.
    SettleLeftovers();
    // Each step rebuilds its list, so a failed preparation can simply be
    // tried again from the start.
    m_prepared = ScanPackages(m_packages) && ScanInstalled(m_installed) && DecideActions(m_packages, m_installed);
    return m_prepared;
}

int InstallEngine::CountPendingEntries() {
    if (!m_prepared && !Prepare()) return -1;
    int count = 0;
    for (const PackageFile& package : m_packages) {
        for (const PackageEntry& entry : package.entries) count += IsPending(entry) ? 1 : 0;
    }
    return count;
}

int InstallEngine::TotalBlocks() {
    if (!m_prepared && !Prepare()) return 0;
    // 64 bits, so an entry near 4 GiB cannot wrap around to no blocks.
    uint64_t blocks = 0;
    for (const PackageFile& package : m_packages) {
        for (const PackageEntry& entry : package.entries) {
            if (IsPending(entry)) blocks += (entry.dataSize + kBlockSize - 1) / kBlockSize;
        }
    }
    return blocks > INT_MAX ? INT_MAX : static_cast<int>(blocks);
}

void InstallEngine::DescribePending(std::u16string& text) const {
    text.clear();
    for (const PackageFile& package : m_packages) {
        for (const PackageEntry& entry : package.entries) {
            if (entry.action == ActionInstall) text += u"安装《" + entry.displayName + u"》";
            if (entry.action == ActionUpgrade) text += u"升级《" + entry.displayName + u"》";
        }
    }
}

}  // namespace lexsetup
