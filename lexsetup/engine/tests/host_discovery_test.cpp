/*
 * Tests how the installer finds the host: the registry record and program file it requires, the
 * paths it derives from the recorded location, the installer's own folder, and the binding of the
 * date library. Each host test builds a StandInHost with the parts it needs; date library tests
 * use a ProgramFolder with the chosen lexver.dll build.
 */
#include "engine/date_library.h"
#include "engine/host_installation.h"
#include "engine/tests/engine_fixture.h"
#include "standin/standin_host.h"

#include <gtest/gtest.h>

#include <string>

namespace lexsetup {
namespace {

using testing::DateLibraryKind;
using testing::ProgramFolder;
using testing::StandInHost;

TEST(HostDiscovery, HostCountsAsInstalledOnlyWithItsRecordAndProgram) {
    struct Case {
        const char* what;
        StandInHost::Parts parts;  // Location, ExcutableName, program file
        bool installed;
    };
    // Only the case with all three parts counts as installed; the program file alone ("no record")
    // is not enough.
    const Case cases[] = {
        {"complete", {true, true, true}, true},
        {"no Location", {false, true, true}, false},
        {"no ExcutableName", {true, false, true}, false},
        {"no record", {false, false, true}, false},
        {"program file missing", {true, true, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInHost host(c.parts);
        EXPECT_EQ(IsHostInstalled(), c.installed);
    }
}

TEST(HostDiscovery, PathsLieUnderTheRecordedLocation) {
    StandInHost host;
    ASSERT_TRUE(IsHostInstalled());
    // Every derived path is built by appending a fixed relative part to this recorded location.
    const std::u16string location = host.Location();
    std::u16string path;
    ASSERT_TRUE(GetHostLocation(path));
    EXPECT_EQ(path, location);
    ASSERT_TRUE(GetDictDataDir(path));
    EXPECT_EQ(path, location + u"\\plugin\\localquery\\dictdata");
    ASSERT_TRUE(GetLocalQueryConfigPath(path));
    EXPECT_EQ(path, location + u"\\plugin\\localquery\\localquerydictcfg.ini");
    ASSERT_TRUE(GetHostImagePath(u"oxford.bmp", path));
    EXPECT_EQ(path, location + u"\\plugin\\image\\oxford.bmp");
    ASSERT_TRUE(GetRepairToolPath(path));
    EXPECT_EQ(path, location + u"\\WHXRepair.exe");
    ASSERT_TRUE(GetHostProgramPath(path));
    EXPECT_EQ(path, location + u"\\Wordhaven.exe");
}

TEST(HostDiscovery, RecordValuesLongerThanAPathAreRefused) {
    StandInHost host;
    // 259 characters are read back whole; 260 are refused, and a refused ExcutableName makes the
    // host count as not installed.
    StandInHost::WriteRecordValue(L"ExcutableName", std::u16string(259, u'x'));  // 260 with its NUL
    std::u16string text;
    ASSERT_TRUE(ReadRegistryString(L"ExcutableName", text));
    EXPECT_EQ(text.size(), 259u);
    StandInHost::WriteRecordValue(L"ExcutableName", std::u16string(260, u'x'));
    EXPECT_FALSE(ReadRegistryString(L"ExcutableName", text));
    EXPECT_FALSE(IsHostInstalled());
}

TEST(HostDiscovery, WithoutARecordNoHostPathExists) {
    // With the record removed, each path lookup fails instead of returning a path from an earlier
    // record.
    StandInHost::RemoveRecord();
    EXPECT_FALSE(IsHostInstalled());
    std::u16string path;
    EXPECT_FALSE(GetDictDataDir(path));  // nothing left over from an earlier record
    EXPECT_FALSE(GetHostProgramPath(path));
}

TEST(HostDiscovery, ProgramDirIsTheExecutablesFolder) {
    std::u16string dir;
    ASSERT_TRUE(GetProgramDir(dir));
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), u'\\');
    wchar_t path[260];
    ASSERT_GT(GetModuleFileNameW(nullptr, path, 260), 0u);
    const std::u16string executable = reinterpret_cast<const char16_t*>(path);
    // The executable's path starts with dir and holds no separator after it, so dir is exactly the
    // executable's folder.
    EXPECT_EQ(executable.substr(0, dir.size()), dir);
    EXPECT_EQ(executable.find(u'\\', dir.size()), std::u16string::npos);
}

TEST(DateLibrary, BindsOnlyTheLibraryInItsFolderWithAllThreeFunctions) {
    // The build puts lexver.dll beside this program, where a search by name
    // would find it: a folder without the library must still fail.
    ProgramFolder folder(DateLibraryKind::Absent);
    DateLibrary dates(folder.Dir());
    // Fails with no lexver.dll in the folder, though one lies beside the test program.
    EXPECT_FALSE(dates.Load());

    folder.PlaceDateLibrary(DateLibraryKind::WithoutCompare);
    // A library lacking the compare function is refused as a whole and leaves the object unbound.
    EXPECT_FALSE(dates.Load());
    EXPECT_FALSE(dates.IsBound());

    // A failed binding is tried again at the next call.
    folder.PlaceDateLibrary(DateLibraryKind::Complete);
    // The same object binds once the complete library is in place.
    EXPECT_TRUE(dates.Load());
    EXPECT_TRUE(dates.IsBound());
}

TEST(DateLibrary, TheInstallersLibraryLiesBesideIt) {
    // LoadDateLibrary binds the installer-wide InstallerDateLibrary from the library beside this
    // program.
    EXPECT_TRUE(LoadDateLibrary());  // the build puts lexver.dll beside this program
    EXPECT_TRUE(InstallerDateLibrary().IsBound());
}

TEST(DateLibrary, OnlyTheLowByteOfStringToDateCounts) {
    ProgramFolder folder;
    DateLibrary dates(folder.Dir());
    ASSERT_TRUE(dates.Load());
    DictDate date;
    // The stand-in fails with 0xABCD0000: non-zero, but its low byte is 0.
    EXPECT_FALSE(dates.TextToDate(u"someday", &date));
    EXPECT_TRUE(dates.TextToDate(u"2024-05-01", &date));
    DictDate later;
    ASSERT_TRUE(dates.TextToDate(u"2024-05-02", &later));
    // Compare is positive when its first date is later, negative when earlier and zero for equal
    // dates.
    EXPECT_GT(dates.Compare(later, date), 0);
    EXPECT_LT(dates.Compare(date, later), 0);
    EXPECT_EQ(dates.Compare(date, date), 0);
}

}  // namespace
}  // namespace lexsetup
