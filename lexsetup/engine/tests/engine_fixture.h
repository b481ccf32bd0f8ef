// The installer's surroundings for engine tests: a program folder with
// package archives and, if wanted, a date library beside them.
#pragma once

#include "engine/date_library.h"
#include "support/temp_dir.h"

#include <cstddef>
#include <string>
#include <vector>

namespace lexsetup::testing {

enum class DateLibraryKind { Absent, Complete, WithoutCompare };

struct PackedEntry {
    std::string fileName;  // installed name and extension, as stored in the archive
    std::string date;
    std::string display;
    size_t size = 10;
};

class ProgramFolder {
public:
    explicit ProgramFolder(DateLibraryKind dates = DateLibraryKind::Complete);

    // The folder as the engine takes it, ending in a separator.
    std::u16string Dir() const;
    // Puts the date library of that kind beside the installer (Absent removes it).
    void PlaceDateLibrary(DateLibraryKind kind) const;
    // Writes a package archive with lexpack's writer.
    void AddPackage(const std::string& archiveName, const std::vector<PackedEntry>& entries) const;
    // Writes a file of any content, such as a damaged archive.
    void AddFile(const std::string& name, const std::string& bytes) const { m_dir.WriteFile(name, bytes); }
    void AddFolder(const std::string& name) const { m_dir.MakeFolder(name); }

private:
    lexstore::testing::TempDir m_dir;
    lexstore::testing::TempDir m_sources;
};

// The folder of the running test program, where the build puts the stand-in
// date libraries.
std::u16string TestProgramDir();

}  // namespace lexsetup::testing
