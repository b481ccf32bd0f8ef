// The package side of the install engine: the archives beside the installer
// and their entries.
#include "engine/folder_listing.h"
#include "engine/install_engine.h"
#include "engine/package/entry_name.h"
#include "engine/package/package_reader.h"

namespace lexsetup {
namespace {

// Only the last four units are compared after ASCII lowering. ".DIR" and ".Dir" pass, and names
// the pattern matched only through their short form are dropped.
bool EndsWithDir(const std::u16string& name) {
    // The search pattern also matches names whose short form ends in .dir.
    return name.size() >= 4 && LowerAsciiLetters(name.substr(name.size() - 4)) == u".dir";
}

}  // namespace

// The list is cleared only once ProgramDir succeeds. An archive that fails to open stops the scan
// with false and stays last in the list with no entries.
bool InstallEngine::ScanPackages(std::vector<PackageFile>& list) {
    std::u16string dir;
    if (!ProgramDir(dir)) return false;
    list.clear();
    for (const FolderEntry& found : ListFolder(dir + u"*" + u".dir")) {
        if (found.isDirectory || !EndsWithDir(found.name)) continue;
        list.push_back({found.name, dir + found.name, {}});
        if (!ListPackageEntries(list.back())) return false;
    }
    return true;
}

// Each entry's index is its record's position in the table, the index SeekEntry and ReadBlock
// take. Name and extension are lowered with the installer's folding, while the display name and
// date text stay as stored.
bool InstallEngine::ListPackageEntries(PackageFile& package) {
    PackageReader reader;
    if (!reader.Open(package.fullPath)) return false;
    package.entries.clear();
    const std::vector<PackageRecord>& records = reader.Records();
    package.entries.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const PackageRecord& record = records[i];
        PackageEntry entry;
        entry.index = static_cast<int32_t>(i);
        entry.dataSize = record.dataSize;
        entry.name = LowerAsciiLetters(record.name);
        entry.extension = LowerAsciiLetters(record.extension);
        entry.displayName = record.displayName;
        entry.dateText = record.dateText;
        package.entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace lexsetup
