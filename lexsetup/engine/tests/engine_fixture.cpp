/*
 * Builds the program folders for engine tests. Each ProgramFolder owns two temporary folders: one
 * plays the installer's folder with lexver.dll and the package archives, the other holds the
 * source files that lexpack's writer packs into an archive. Date libraries are copied from the
 * test program's own folder.
 */
#include "engine/tests/engine_fixture.h"

#include "common/utf.h"
#include "engine/host_installation.h"
#include "lexpack/package_writer.h"

#include <filesystem>
#include <stdexcept>

namespace lexsetup::testing {

using lexstore::tools::PathFromUtf8;
using lexstore::tools::Utf16ToUtf8;
using lexstore::tools::Utf8ToUtf16;

std::u16string TestProgramDir() {
    std::u16string dir;
    // Throws so a test fails at once instead of working with an empty path.
    if (!GetProgramDir(dir)) throw std::runtime_error("no program folder");
    return dir;
}

// The chosen library is placed at construction; the default is the complete one.
ProgramFolder::ProgramFolder(DateLibraryKind dates) { PlaceDateLibrary(dates); }

std::u16string ProgramFolder::Dir() const { return m_dir.Path().u16string() + u"\\"; }

void ProgramFolder::PlaceDateLibrary(DateLibraryKind kind) const {
    const std::filesystem::path target = m_dir.Path() / "lexver.dll";
    // Removed first because copy_file fails when the target already exists, and so a later call
    // can switch kinds.
    std::filesystem::remove(target);
    if (kind == DateLibraryKind::Absent) return;
    const char* built = kind == DateLibraryKind::Complete ? "lexver.dll" : "lexver_nocompare.dll";
    std::filesystem::copy_file(std::filesystem::path(TestProgramDir()) / built, target);
}

void ProgramFolder::AddPackage(const std::string& archiveName, const std::vector<PackedEntry>& entries) const {
    std::vector<lexpack::PackageSource> sources;
    for (size_t i = 0; i < entries.size(); ++i) {
        const PackedEntry& entry = entries[i];
        // Distinct bytes per entry, in a folder of their own per archive.
        const std::string file = archiveName + "-" + std::to_string(i) + "-" + entry.fileName;
        lexpack::PackageSource source;
        // Entry i holds size copies of 'a' + i: with the default size 10, entry 0 is "aaaaaaaaaa"
        // and entry 1 "bbbbbbbbbb".
        source.path = Utf16ToUtf8(m_sources.WriteFile(file, std::string(entry.size, static_cast<char>('a' + i))));
        const std::filesystem::path installed = PathFromUtf8(entry.fileName);
        // "current.dic" gives name "current" and extension ".dic".
        source.name = installed.stem().u16string();
        source.extension = installed.extension().u16string();
        source.dateText = Utf8ToUtf16(entry.date);
        source.displayName = Utf8ToUtf16(entry.display);
        sources.push_back(source);
    }
    std::string error;
    if (!lexpack::WritePackage(sources, Utf16ToUtf8(m_dir.PathOf(archiveName)), &error)) {
        // The writer's error text becomes the exception's message.
        throw std::runtime_error(error);
    }
}

}  // namespace lexsetup::testing
