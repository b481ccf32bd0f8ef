#include "common/utf.h"
#include "engine/date_library.h"
#include "engine/host_installation.h"
#include "engine/install_engine.h"
#include "engine/tests/engine_fixture.h"
#include "engine/tests/failing_entry_files.h"
#include "engine/tests/pass_recorder.h"
#include "standin/service_process.h"
#include "standin/standin_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace lexsetup {
namespace {

using testing::FailingEntryFiles;
using testing::PackedEntry;
using testing::PassRecorder;
using testing::ProgramFolder;
using testing::StandInHost;
using testing::StandInService;
using Step = FailingEntryFiles::Step;

// A key of the host's configuration, or "(none)".
std::string HostKey(const StandInHost& host, const wchar_t* section, const wchar_t* key) {
    // Values longer than 63 characters are cut short. A missing section or key gives the default
    // "(none)".
    wchar_t value[64];
    GetPrivateProfileStringW(section, key, L"(none)", value, 64,
                             reinterpret_cast<const wchar_t*>(host.ConfigPath().c_str()));
    const std::wstring text = value;
    // Each wide character is narrowed on its own, which suits the ASCII keys the tests read.
    return std::string(text.begin(), text.end());
}

std::string ReadAll(const std::u16string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes the fixture packs for the entry at position i of its archive.
std::string PackedBytes(size_t i, size_t size) { return std::string(size, static_cast<char>('a' + i)); }

// These bytes differ from every fill PackedBytes makes, so any write over the file shows.
const char kOldBytes[] = "the dictionary installed before the run";

// A host, a program folder beside the installer, an engine on a seam that
// can fail, and a window that records the pass.
struct PassWorld {
    StandInHost host;
    ProgramFolder folder;
    // Members are built in declaration order, so folder exists before dates and engine take its
    // Dir(). files also exists before the engine keeps a pointer to it.
    DateLibrary dates {folder.Dir()};
    FailingEntryFiles files;
    InstallEngine engine {folder.Dir(), dates, &files};
    PassRecorder recorder;

    PassWorld() {
        // Throwing here aborts the test before any engine work is done.
        if (!IsHostInstalled()) throw std::runtime_error("the stand-in host is not found");  // reads the record afresh
    }
    std::u16string Target(const char* name) const {
        // Each byte of the name is widened on its own, so only ASCII names are meant. Target("")
        // gives the data folder with a trailing backslash.
        return host.DictDataDir() + u"\\" + std::u16string(name, name + strlen(name));
    }
    std::string Content(const char* name) const { return ReadAll(Target(name)); }
    // The files in the data folder, backups included.
    std::vector<std::string> DataFolder() const {
        std::vector<std::string> names;
        // The directory iterator has no fixed order, so the names are sorted before they are
        // compared.
        for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(host.DictDataDir()))) {
            names.push_back(lexstore::tools::Utf16ToUtf8(file.path().filename().u16string()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Cuts the archive's last bytes off, so that its last entry runs past the end.
    void CutArchive(const char* name, uintmax_t bytes) const {
        const std::filesystem::path archive = std::filesystem::path(folder.Dir()) / name;
        // The file is shortened in place. Whatever entry data lay in the last bytes now runs past
        // the end of the file.
        std::filesystem::resize_file(archive, std::filesystem::file_size(archive) - bytes);
    }
};

using Names = std::vector<std::string>;

TEST(InstallPass, InstallsAndUpgradesEveryPendingEntry) {
    PassWorld world;
    world.host.AddDictionary("Old.dic", "2024-01-01", kOldBytes);
    world.host.AddDictionary("current.dic", "2024-05-01", kOldBytes);
    world.folder.AddPackage("p.dir", {{"new.dic", "2024-05-01", "New", 5000},
                                      {"old.dic", "2024-05-01", "Old", 2048},
                                      {"current.dic", "2024-05-01", "Current", 10},
                                      {"empty.dic", "2024-05-01", "Empty", 0}});
    world.folder.AddPackage("none.dir", {{"current.dic", "2024-04-01", "Current", 10}});
    world.folder.AddPackage("nothing.dir", {});
    world.folder.AddFolder("dict_image");
    world.folder.AddFile("dict_image/new.bmp", "picture");
    ASSERT_TRUE(world.engine.Install(world.recorder.Window()));
    // Blocks are 2048 bytes: 5000 bytes give three messages and 2048 give one. The empty entry
    // still reports one block.
    EXPECT_EQ(world.recorder.Sequence(),
              "start, started New 1, block*3, succeeded New 1, started Old 2, block, succeeded Old 2, "
              "started Empty 1, block, succeeded Empty 1, finished");
    EXPECT_EQ(world.Content("new.dic"), PackedBytes(0, 5000));
    EXPECT_EQ(world.Content("Old.dic"), PackedBytes(1, 2048));  // under its installed name
    EXPECT_EQ(world.Content("current.dic"), kOldBytes);
    EXPECT_EQ(world.Content("empty.dic"), "");
    // No backup of Old.dic is left beside it after a successful upgrade.
    EXPECT_EQ(world.DataFolder(), (Names {"Old.dic", "current.dic", "empty.dic", "new.dic"}));
    // Each written entry is described to the host; a package without a
    // picture for it does not keep it from succeeding.
    EXPECT_EQ(HostKey(world.host, L"new", L"id"), "new");
    EXPECT_EQ(HostKey(world.host, L"old", L"id"), "old");
    // current.dic was not written, so the host has no section for it.
    EXPECT_EQ(HostKey(world.host, L"current", L"id"), "(none)");
    // The picture from dict_image is copied into the host's image folder under the same name.
    EXPECT_EQ(ReadAll(world.host.ImageDir() + u"\\new.bmp"), "picture");
}

TEST(InstallPass, WithoutAWindowNothingIsDone) {
    PassWorld world;
    world.folder.AddPackage("p.dir", {{"new.dic", "2024-05-01", "New", 10}});
    // Without a window the pass returns false before it writes anything.
    EXPECT_FALSE(world.engine.Install(nullptr));
    EXPECT_TRUE(world.DataFolder().empty());
}

// The entry written last in an archive, cut short, fails on its second block.
TEST(InstallPass, AFailedEntryIsUndoneAndThePassGoesOn) {
    struct Case {
        const char* what;
        bool readOnly;  // the installed file
        bool leftOverBackup;
    };
    const Case cases[] = {
        {"plain", false, false},
        {"read-only installed file", true, false},
        {"backup left over from an earlier run", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PassWorld world;
        // AddDictionary returns the full path of the file it created.
        const std::u16string old = world.host.AddDictionary("old.dic", "2024-01-01", kOldBytes);
        if (c.leftOverBackup) world.host.AddDictionary("old.dic._gin_hh_", "2023-01-01", "left over");
        if (c.readOnly) SetFileAttributesW(reinterpret_cast<const wchar_t*>(old.c_str()), FILE_ATTRIBUTE_READONLY);
        world.folder.AddPackage("p.dir", {{"fresh.dic", "2024-05-01", "Fresh", 10},
                                          {"old.dic", "2024-05-01", "Old", 5000}});
        world.CutArchive("p.dir", 1000);
        ASSERT_TRUE(world.engine.Install(world.recorder.Window()));
        EXPECT_EQ(world.recorder.Sequence(),
                  "start, started Fresh 1, block, succeeded Fresh 1, started Old 2, block*2, failed Old 2, finished");
        // A left-over backup is the whole file that an interrupted upgrade
        // set aside: the preparation puts it back under its name.
        EXPECT_EQ(world.Content("old.dic"), c.leftOverBackup ? "left over" : kOldBytes);
        // The failure leaves only the two dictionaries, with no backup and no partial new file.
        EXPECT_EQ(world.DataFolder(), (Names {"fresh.dic", "old.dic"}));
        EXPECT_EQ(HostKey(world.host, L"fresh", L"id"), "fresh");
        EXPECT_EQ(HostKey(world.host, L"old", L"id"), "(none)");  // a failed entry is not described
        const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(old.c_str()));
        // The read-only attribute is back exactly as it was before the run.
        EXPECT_EQ((attributes & FILE_ATTRIBUTE_READONLY) != 0, c.readOnly);
    }
}

TEST(InstallPass, AnUpgradeReplacesReadOnlyFilesAndLeftOverBackups) {
    struct Case {
        const char* what;
        bool readOnly;
        bool leftOverBackup;
    };
    const Case cases[] = {
        {"read-only installed file", true, false},
        {"backup left over from an earlier run", false, true},
        {"read-only backup left over", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PassWorld world;
        const std::u16string old = world.host.AddDictionary("old.dic", "2024-01-01", kOldBytes);
        if (c.readOnly) SetFileAttributesW(reinterpret_cast<const wchar_t*>(old.c_str()), FILE_ATTRIBUTE_READONLY);
        if (c.leftOverBackup) {
            const std::u16string backup = world.host.AddDictionary("old.dic._gin_hh_", "2023-01-01", "left over");
            SetFileAttributesW(reinterpret_cast<const wchar_t*>(backup.c_str()), FILE_ATTRIBUTE_READONLY);
        }
        world.folder.AddPackage("p.dir", {{"old.dic", "2024-05-01", "Old", 3000}});
        ASSERT_TRUE(world.engine.Install(world.recorder.Window()));
        // 3000 bytes give two block messages.
        EXPECT_EQ(world.recorder.Sequence(), "start, started Old 2, block*2, succeeded Old 2, finished");
        EXPECT_EQ(world.Content("old.dic"), PackedBytes(0, 3000));
        EXPECT_EQ(world.DataFolder(), Names {"old.dic"});
        const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(old.c_str()));
        // Every case ends with a writable file, even where the installed file was read-only.
        EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u);
    }
}

// Every read, write, flush and close of an upgrade, the creation of its new
// file and its rename over the target, fails in turn: each time the
// installed dictionary is there, byte for byte, and nothing else is left in
// the folder.
TEST(InstallPass, AnUpgradeFailingAtAnyBlockLeavesTheInstalledDictionary) {
    // 3*2048+100 = 6244 bytes: three full blocks and one of 100 bytes.
    constexpr size_t kSize = 3 * 2048 + 100;  // four blocks
    struct Fault {
        Step step;
        int nth;
        int blocks;  // block messages before the failure is reported
    };
    // Create fails before any block is reported. Close, flush and rename fail only after all four
    // blocks are reported.
    std::vector<Fault> faults = {{Step::Create, 1, 0}, {Step::Close, 1, 4}, {Step::Flush, 1, 4}, {Step::Rename, 1, 4}};
    for (int block = 1; block <= 4; ++block) {
        // A read or write failing at block n comes after n block messages. For example, a failed
        // second write reports "block*2, " and then the failure.
        faults.push_back({Step::Read, block, block});
        faults.push_back({Step::Write, block, block});
    }
    std::string installed(5000, '\0');
    // A pattern that differs from every packed byte and is not the new size, so any change to the
    // file shows.
    for (size_t i = 0; i < installed.size(); ++i) installed[i] = static_cast<char>(i * 7);
    for (const Fault& fault : faults) {
        SCOPED_TRACE("step " + std::to_string(static_cast<int>(fault.step)) + " #" + std::to_string(fault.nth));
        PassWorld world;
        world.host.AddDictionary("old.dic", "2024-01-01", installed);
        world.folder.AddPackage("p.dir", {{"old.dic", "2024-05-01", "Old", kSize}});
        world.files.FailAt(fault.step, fault.nth);
        ASSERT_TRUE(world.engine.Install(world.recorder.Window()));
        // 0 gives "", 1 gives "block, ", and n gives "block*n, ".
        const std::string blocks = fault.blocks == 0   ? ""
                                   : fault.blocks == 1 ? "block, "
                                                       : "block*" + std::to_string(fault.blocks) + ", ";
        EXPECT_EQ(world.recorder.Sequence(), "start, started Old 2, " + blocks + "failed Old 2, finished");
        EXPECT_TRUE(world.Content("old.dic") == installed) << "the installed dictionary changed";
        EXPECT_EQ(world.DataFolder(), Names {"old.dic"});
    }
}

TEST(InstallPass, AFailedInstallLeavesNothingBehind) {
    // Read and write fail on the second of two blocks, and close fails on the only close. Each
    // case reports two blocks and then leaves no partial file.
    for (const Step step : {Step::Read, Step::Write, Step::Close}) {
        SCOPED_TRACE(static_cast<int>(step));
        PassWorld world;
        world.folder.AddPackage("p.dir", {{"new.dic", "2024-05-01", "New", 3000}});
        world.files.FailAt(step, step == Step::Close ? 1 : 2);
        ASSERT_TRUE(world.engine.Install(world.recorder.Window()));
        EXPECT_EQ(world.recorder.Sequence(), "start, started New 1, block*2, failed New 1, finished");
        EXPECT_TRUE(world.DataFolder().empty());
    }
}

TEST(InstallPass, AnInstalledFileThatCannotBeSetAsideIsNotWrittenOver) {
    PassWorld world;
    const std::u16string old = world.host.AddDictionary("old.dic", "2024-01-01", kOldBytes);
    world.folder.AddPackage("p.dir", {{"old.dic", "2024-05-01", "Old", 3000}});
    // Held by a program that is not the host's service: stopping the service
    // cannot free it.
    HANDLE held = CreateFileW(reinterpret_cast<const wchar_t*>(old.c_str()), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const bool installed = world.engine.Install(world.recorder.Window());
    // The handle is closed before the assertion, so the hold is released even when the assertion
    // fails.
    CloseHandle(held);
    ASSERT_TRUE(installed);
    // No block is reported: the entry fails before any data is read.
    EXPECT_EQ(world.recorder.Sequence(), "start, started Old 2, failed Old 2, finished");
    EXPECT_EQ(world.Content("old.dic"), kOldBytes);
    EXPECT_EQ(world.DataFolder(), Names {"old.dic"});
}

TEST(InstallPass, AFileHeldByTheServiceIsSetAsideOnceTheServiceIsStopped) {
    PassWorld world;
    const std::u16string old = world.host.AddDictionary("old.dic", "2024-01-01", kOldBytes);
    world.host.PlaceRepairTool(StandInHost::RepairTool::Stops);
    world.folder.AddPackage("p.dir", {{"old.dic", "2024-05-01", "Old", 3000}});
    StandInService service("whxsvc.exe", old);
    ASSERT_TRUE(world.engine.Install(world.recorder.Window()));
    EXPECT_EQ(world.recorder.Sequence(), "start, started Old 2, block*2, succeeded Old 2, finished");
    EXPECT_TRUE(world.host.RepairToolRan());
    // Waits up to 10000 ms for the service process to end.
    ASSERT_TRUE(service.HasEnded(10000));
    EXPECT_EQ(service.ExitCode(), 0u);  // stopped by the repair tool, not terminated
    EXPECT_EQ(world.Content("old.dic"), PackedBytes(0, 3000));
    EXPECT_EQ(world.DataFolder(), Names {"old.dic"});
}

TEST(InstallPass, AnArchiveUnreadableDuringThePassIsReportedAndSkipped) {
    struct Case {
        const char* what;
        bool remove;  // else the archive is damaged
    };
    for (const Case& c : {Case {"vanished after preparation", true}, Case {"damaged after preparation", false}}) {
        SCOPED_TRACE(c.what);
        PassWorld world;
        world.folder.AddPackage("gone.dir", {{"gone.dic", "2024-05-01", "Gone", 10}});
        world.folder.AddPackage("kept.dir", {{"kept.dic", "2024-05-01", "Kept", 10}});
        // Preparation runs while the archive is still readable. The damage only happens between
        // preparation and the pass.
        ASSERT_TRUE(world.engine.Prepare());
        const std::u16string gone = world.folder.Dir() + u"gone.dir";
        if (c.remove) {
            std::filesystem::remove(std::filesystem::path(gone));
        } else {
            // The archive is overwritten with bytes that are not an archive.
            world.folder.AddFile("gone.dir", "not an archive any more");
        }
        ASSERT_TRUE(world.engine.Install(world.recorder.Window()));
        // The packages in the order of the directory search.
        std::string expected = "start";
        // The expected sequence follows Packages(), so it does not depend on the order of the
        // directory search.
        for (const PackageFile& package : world.engine.Packages()) {
            expected += package.fileName == u"gone.dir" ? ", unreadable " + testing::Narrow(gone)
                                                        : ", started Kept 1, block, succeeded Kept 1";
        }
        EXPECT_EQ(world.recorder.Sequence(), expected + ", finished");
        // Nothing from gone.dir is written, and kept.dic still installs.
        EXPECT_EQ(world.DataFolder(), Names {"kept.dic"});
    }
}

TEST(InstallPass, AReplyOtherThanOneStopsThePass) {
    struct Case {
        const char* what;
        bool damage;  // the archive; else its entry is cut short
        const char* expected;
    };
    const Case cases[] = {
        {"failed entry", false, "start, started Old 2, block*2, failed Old 2"},
        {"unreadable archive", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PassWorld world;
        world.host.AddDictionary("old.dic", "2024-01-01", kOldBytes);
        world.folder.AddPackage("p.dir", {{"old.dic", "2024-05-01", "Old", 5000},
                                          {"after.dic", "2024-05-01", "After", 0}});
        ASSERT_TRUE(world.engine.Prepare());
        if (c.damage) {
            world.folder.AddFile("p.dir", "damaged");
        } else {
            world.CutArchive("p.dir", 1000);  // into the data of "old"; "after" has none
        }
        // The recorder answers each failure message with 0. Install then returns false, and no
        // "finished" follows.
        world.recorder.ReplyToFailures(0);
        EXPECT_FALSE(world.engine.Install(world.recorder.Window()));
        const std::string expected =
            c.expected != nullptr ? c.expected : "start, unreadable " + testing::Narrow(world.folder.Dir()) + "p.dir";
        EXPECT_EQ(world.recorder.Sequence(), expected);
        // after.dic never starts, and the cut short upgrade leaves old.dic as it was.
        EXPECT_EQ(world.Content("old.dic"), kOldBytes);
    }
}

// The short name the file system gives a file, such as KEEP-L~1.DIC.
std::u16string ShortNameOf(const std::u16string& path) {
    // If the call fails, the zeroed buffer makes the result an empty string.
    wchar_t shortPath[MAX_PATH] = {};
    GetShortPathNameW(reinterpret_cast<const wchar_t*>(path.c_str()), shortPath, MAX_PATH);
    const std::u16string full = reinterpret_cast<const char16_t*>(shortPath);
    // find_last_of gives npos when there is no backslash, and npos + 1 is 0, so the whole string
    // is kept.
    return full.substr(full.find_last_of(u'\\') + 1);
}

// An entry whose name the file system takes for an installed dictionary is
// an upgrade of that dictionary, decided by its date and written under the
// installed name.
TEST(InstallPass, ANameTheFileSystemTakesForAnInstalledDictionaryIsThatDictionary) {
    struct Case {
        const char* what;
        const char16_t* installed;
        bool byShortName;       // else the entry is named entryName
        const char16_t* entryName;
    };
    const Case cases[] = {
        {"capital letter outside A to Z", u"\u00E9t\u00E9.dic", false, u"\u00C9t\u00E9"},
        {"Cyrillic capitals", u"\u0441\u043B\u043E\u0432\u043E.dic", false, u"\u0421\u043B\u043E\u0432\u043E"},
        {"8.3 short name", u"keep-long-name.dic", true, nullptr},
    };
    for (const Case& c : cases) {
        // The entry is dated 2024-05-01. An installed file of 2025-01-01 keeps the entry at None,
        // and one of 2024-01-01 makes it an upgrade.
        for (const bool installedIsNewer : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (installedIsNewer ? ", installed newer" : ", installed older"));
            PassWorld world;
            // The sizes 7000 and 3000 differ from the packed 5000, so the final content shows
            // which file won.
            const std::string installed(installedIsNewer ? 7000 : 3000, 'k');
            const std::u16string fileName = c.installed;
            const std::u16string path = world.Target("") + fileName;
            std::ofstream(std::filesystem::path(path), std::ios::binary) << installed;
            testing::SetFileDate(path, installedIsNewer ? "2025-01-01" : "2024-01-01");
            std::u16string entryName = c.byShortName ? ShortNameOf(path) : std::u16string(c.entryName) + u".dic";
            // The case only proves something if the entry's name differs from the installed name.
            ASSERT_NE(entryName, fileName);
            world.folder.AddPackage("p.dir", {{lexstore::tools::Utf16ToUtf8(entryName), "2024-05-01", "Keep", 5000}});
            ASSERT_EQ(world.engine.CountPendingEntries(), installedIsNewer ? 0 : 1);
            const PackageEntry& entry = world.engine.Packages().front().entries.front();
            // The target is the installed file's path, not a path built from the entry's name.
            EXPECT_EQ(entry.targetPath, path);
            EXPECT_EQ(entry.action, installedIsNewer ? ActionNone : ActionUpgrade);
            ASSERT_TRUE(world.engine.Install(world.recorder.Window()));
            EXPECT_EQ(ReadAll(path), installedIsNewer ? installed : PackedBytes(0, 5000));
            // No second file appears under the entry's own name.
            EXPECT_EQ(world.DataFolder(), Names {lexstore::tools::Utf16ToUtf8(fileName)});
        }
    }
}

// A failed entry leaves the file it would have replaced byte for byte: a
// file of another kind under the same name, or what an earlier package of
// the same run installed there.
TEST(InstallPass, AFailedEntryLeavesTheFileItWouldReplaceAsItWas) {
    {
        // .idx is not a dictionary extension, so the entry installs over the user's file, and the
        // failure must put that file back.
        SCOPED_TRACE("an updatable store's index");
        PassWorld world;
        const std::u16string index = world.host.AddDictionary("user.IDX", "2024-01-01", "the user's own index");
        world.folder.AddPackage("p.dir", {{"user.idx", "2024-05-01", "User", 5000}});
        world.CutArchive("p.dir", 1000);
        ASSERT_TRUE(world.engine.Install(world.recorder.Window()));
        EXPECT_EQ(world.recorder.Sequence(), "start, started User 1, block*2, failed User 1, finished");
        EXPECT_EQ(ReadAll(index), "the user's own index");
        EXPECT_EQ(world.DataFolder(), Names {"user.IDX"});
    }
    {
        SCOPED_TRACE("installed by an earlier package");
        PassWorld world;
        world.folder.AddPackage("a.dir", {{"twice.dic", "2024-05-01", "Twice", 10}});
        // b.dir is dated later, so it upgrades what a.dir installs earlier in the same pass.
        world.folder.AddPackage("b.dir", {{"twice.dic", "2024-06-01", "Twice again", 5000}});
        world.CutArchive("b.dir", 1000);
        ASSERT_TRUE(world.engine.Install(world.recorder.Window()));
        EXPECT_EQ(world.recorder.Sequence(), "start, started Twice 1, block, succeeded Twice 1, "
                                             "started Twice again 2, block*2, failed Twice again 2, finished");
        // a.dir's entry sits at position 0, so after the failure the file still holds a.dir's 10
        // bytes.
        EXPECT_EQ(world.Content("twice.dic"), PackedBytes(0, 10));
        EXPECT_EQ(world.DataFolder(), Names {"twice.dic"});
    }
}

}  // namespace
}  // namespace lexsetup
