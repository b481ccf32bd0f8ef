#include "engine/host_installation.h"
#include "engine/install_engine.h"
#include "engine/tests/engine_fixture.h"
#include "standin/standin_host.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace lexsetup {
namespace {

using testing::DateLibraryKind;
using testing::PackedEntry;
using testing::ProgramFolder;
using testing::StandInHost;

// Every entry of every package by "archive/name.ext", for tables of expected
// results that do not depend on the order of the directory search.
struct Decided {
    // The decision for the entry: ActionNone, ActionInstall or ActionUpgrade.
    uint32_t action;
    std::u16string target;
};
// Keys are narrowed one UTF-16 unit at a time, so they read correctly only for the ASCII names the
// tables use, such as "first.dir/oxford.dic". If two entries give the same key, the later one
// overwrites the earlier.
std::map<std::string, Decided> DecisionsOf(const InstallEngine& engine) {
    std::map<std::string, Decided> decisions;
    for (const PackageFile& package : engine.Packages()) {
        for (const PackageEntry& entry : package.entries) {
            const std::u16string key = package.fileName + u"/" + entry.name + entry.extension;
            decisions[std::string(key.begin(), key.end())] = {entry.action, entry.targetPath};
        }
    }
    return decisions;
}

// Only files count as packages. Here that is one.dir and EMPTY.DIR, whatever the case of the name.
// The folder x.dir and notes.txt are skipped.
TEST(PackageScan, ListsTheArchivesBesideTheInstaller) {
    StandInHost host;
    ASSERT_TRUE(IsHostInstalled());  // the wizard asks first, and the record is read afresh
    ProgramFolder folder;
    folder.AddPackage("one.dir", {{"OXFORD.DIC", "2024-05-01", "Oxford"},
                                  {"\u00C4RGER\u4E2D.Dip", "2024-05-01", "\u00C4rger"}});
    folder.AddPackage("EMPTY.DIR", {});
    folder.AddFolder("x.dir");  // a folder is no package, whatever its name
    folder.AddFile("notes.txt", "not a package");
    DateLibrary dates(folder.Dir());
    InstallEngine engine(folder.Dir(), dates);
    std::vector<PackageFile> packages;
    ASSERT_TRUE(engine.ScanPackages(packages));
    ASSERT_EQ(packages.size(), 2u);
    // The order of the directory search is not assumed, so one.dir is swapped into the first
    // place.
    if (packages[0].fileName != u"one.dir") std::swap(packages[0], packages[1]);
    EXPECT_EQ(packages[0].fileName, u"one.dir");
    // Dir() already ends in a separator, so the name is appended directly.
    EXPECT_EQ(packages[0].fullPath, folder.Dir() + u"one.dir");
    EXPECT_EQ(packages[1].fileName, u"EMPTY.DIR");
    EXPECT_TRUE(packages[1].entries.empty());

    const std::vector<PackageEntry>& entries = packages[0].entries;
    ASSERT_EQ(entries.size(), 2u);
    // Only A to Z are lower-cased; the display name stays as it is.
    EXPECT_EQ(entries[0].name, u"oxford");
    EXPECT_EQ(entries[0].extension, u".dic");
    // Ä and 中 are kept as they are while "RGER" is lowered, and ".Dip" becomes ".dip".
    EXPECT_EQ(entries[1].name, u"\u00C4rger\u4E2D");
    EXPECT_EQ(entries[1].extension, u".dip");
    EXPECT_EQ(entries[1].displayName, u"\u00C4rger");
    // The entry's position in its archive, counted from 0.
    EXPECT_EQ(entries[1].index, 1);
    EXPECT_EQ(entries[1].dateText, u"2024-05-01");
    // The scan alone decides nothing: the action stays None and the target stays empty until the
    // installed dictionaries are compared.
    EXPECT_EQ(entries[1].action, ActionNone);
    EXPECT_TRUE(entries[1].targetPath.empty());
}

// A folder with no archive is still a successful preparation. It has no packages and no blocks,
// whatever the host has installed.
TEST(PackageScan, NoArchiveIsAnEmptyPackageSet) {
    StandInHost host;
    ASSERT_TRUE(IsHostInstalled());  // the wizard asks first, and the record is read afresh
    host.AddDictionary("oxford.dic", "2024-05-01");
    ProgramFolder folder;
    DateLibrary dates(folder.Dir());
    InstallEngine engine(folder.Dir(), dates);
    EXPECT_EQ(engine.CountPendingEntries(), 0);
    EXPECT_TRUE(engine.IsPrepared());
    EXPECT_TRUE(engine.Packages().empty());
    EXPECT_EQ(engine.TotalBlocks(), 0);
}

// One unreadable archive fails the whole preparation, even though good.dir beside it is readable.
// No blocks are counted.
TEST(PackageScan, AnUnreadableArchiveFailsThePreparation) {
    StandInHost host;
    ASSERT_TRUE(IsHostInstalled());  // the wizard asks first, and the record is read afresh
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string hostile(32 + 184, '\0');
    hostile.replace(0, 32, std::string("10ep\0\0\0\0\1\0\0\0\1\0\0\0\0\0\0\0\xB8\0\0\0\1\0\0\0\xD8\0\0\0", 32));
    hostile.replace(32 + 8, 10, std::string(".\0.\0\\\0x\0\0\0", 10));  // name "..\x"
    const Case cases[] = {
        {"not an archive", "garbage"},
        {"a name that leaves the folder", hostile},
    };
    // Each case gets a fresh program folder, so the bad archive of one case never sits beside the
    // next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder;
        folder.AddPackage("good.dir", {{"fresh.dic", "2024-05-01", "Fresh"}});
        folder.AddFile("bad.dir", c.bytes);
        DateLibrary dates(folder.Dir());
        InstallEngine engine(folder.Dir(), dates);
        EXPECT_EQ(engine.CountPendingEntries(), -1);
        EXPECT_EQ(engine.TotalBlocks(), 0);
        EXPECT_FALSE(engine.IsPrepared());
    }
}

// Only .dic and .dip count, in any case. collins.dic.bak ends in .bak, and the other two have no
// dictionary extension.
TEST(VersionCheck, InstalledDictionariesAreTheDicAndDipFiles) {
    StandInHost host;
    ASSERT_TRUE(IsHostInstalled());  // the wizard asks first, and the record is read afresh
    host.AddDictionary("Oxford.DIC", "2024-05-01");
    host.AddDictionary("ranges.dip", "2023-01-02");
    host.AddDictionary("collins.dic.bak", "2024-05-01");
    host.AddDictionary("readme.txt", "2024-05-01");
    host.AddDictionary("noextension", "2024-05-01");
    ProgramFolder folder;
    DateLibrary dates(folder.Dir());
    InstallEngine engine(folder.Dir(), dates);
    std::vector<InstalledDictionary> installed;
    ASSERT_TRUE(engine.ScanInstalled(installed));
    ASSERT_EQ(installed.size(), 2u);
    if (installed[0].fileName != u"oxford.dic") std::swap(installed[0], installed[1]);
    EXPECT_EQ(installed[0].fileName, u"oxford.dic");
    // fileName is lower-cased, while fullPath keeps the installed spelling "Oxford.DIC".
    EXPECT_EQ(installed[0].fullPath, host.DictDataDir() + u"\\Oxford.DIC");
    EXPECT_EQ(installed[1].fileName, u"ranges.dip");
    // Load must succeed before TextToDate and Compare are used. The installed date comes from the
    // file's last write, and 0 from Compare means equal.
    ASSERT_TRUE(dates.Load());
    DictDate expected;
    ASSERT_TRUE(dates.TextToDate(u"2023-01-02", &expected));
    EXPECT_EQ(dates.Compare(installed[1].date, expected), 0);
}

// The record is removed before IsHostInstalled, so that the check reads its absence. A package is
// present, and still nothing is prepared.
TEST(VersionCheck, WithoutAHostRecordNothingIsPrepared) {
    StandInHost::RemoveRecord();
    EXPECT_FALSE(IsHostInstalled());
    ProgramFolder folder;
    folder.AddPackage("p.dir", {{"fresh.dic", "2024-05-01", "Fresh"}});
    DateLibrary dates(folder.Dir());
    InstallEngine engine(folder.Dir(), dates);
    std::vector<InstalledDictionary> installed;
    EXPECT_FALSE(engine.ScanInstalled(installed));
    EXPECT_EQ(engine.CountPendingEntries(), -1);
}

// Installed, each dated 2024-05-01 by its file's last write.
const char* const kInstalled[] = {"Oxford.DIC", "same.dic", "older.dip", "newer.dic",
                                  "notes.txt",  "collins.dic.bak", "baddate.dic"};

// With the complete library a package date later than 2024-05-01 upgrades and an equal or earlier
// one does nothing. baddate's "someday" cannot be compared, so it upgrades. Entries with no
// installed .dic or .dip install. With the other two kinds, every matched entry upgrades.
TEST(VersionCheck, DecidesEveryEntryByDate) {
    const std::vector<PackedEntry> first = {
        {"oxford.dic", "2024-06-01", "Oxford", 5000},  // matches Oxford.DIC
        {"same.dic", "2024-05-01", "Same", 10},
        {"older.dip", "2024-05-02", "Older", 4096},
        {"newer.dic", "2024-04-30", "Newer", 10},
        {"notes.txt", "2024-06-01", "Notes", 2048},      // not a dictionary extension
        {"collins.dic", "2024-06-01", "Collins", 2049},  // only collins.dic.bak is there
        {"baddate.dic", "someday", "Bad date", 1},
        {"fresh.dic", "2024-06-01", "Fresh", 0},
    };
    // Decided on what the first package leaves: same.dic as installed, and
    // fresh.dic as the first package's entry writes it.
    const std::vector<PackedEntry> second = {
        {"same.dic", "2024-07-01", "Same again", 10},
        {"fresh.dic", "2024-06-01", "Fresh again", 0},
    };
    // Shorthand for the table's columns.
    constexpr uint32_t N = ActionNone, I = ActionInstall, U = ActionUpgrade;
    struct Expected {
        const char* entry;
        const char16_t* target;  // below the data folder
        // The expected action under each kind of date library, one column per run.
        uint32_t complete, absent, withoutCompare;
    };
    const Expected table[] = {
        {"first.dir/oxford.dic", u"Oxford.DIC", U, U, U},
        {"first.dir/same.dic", u"same.dic", N, U, U},
        {"first.dir/older.dip", u"older.dip", U, U, U},
        {"first.dir/newer.dic", u"newer.dic", N, U, U},
        {"first.dir/notes.txt", u"notes.txt", I, I, I},
        {"first.dir/collins.dic", u"collins.dic", I, I, I},
        {"first.dir/baddate.dic", u"baddate.dic", U, U, U},
        {"first.dir/fresh.dic", u"fresh.dic", I, I, I},
        {"second.dir/same.dic", u"same.dic", U, U, U},
        {"second.dir/fresh.dic", u"fresh.dic", N, U, U},
    };
    struct Run {
        DateLibraryKind kind;
        // Picks the column of the table that this run checks.
        uint32_t Expected::*action;
        // Pending under complete: oxford, older, notes, collins, baddate, fresh and the second
        // same, which is 7 entries and 3+2+1+2+1+0+1 = 10 blocks. Absent adds the first same,
        // newer and the second fresh: 10 entries and 12 blocks.
        int pending, blocks;
    };
    // Blocks: oxford 3, older 2, notes 1, collins 2, baddate 1, fresh 0,
    // same 1 and newer 1 each.
    const Run runs[] = {
        {DateLibraryKind::Complete, &Expected::complete, 7, 10},
        {DateLibraryKind::Absent, &Expected::absent, 10, 12},
        {DateLibraryKind::WithoutCompare, &Expected::withoutCompare, 10, 12},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(static_cast<int>(run.kind));
        StandInHost host;
        ASSERT_TRUE(IsHostInstalled());  // the wizard asks first, and the record is read afresh
        for (const char* name : kInstalled) host.AddDictionary(name, "2024-05-01");
        // The folder is set up with this run's kind of date library.
        ProgramFolder folder(run.kind);
        folder.AddPackage("first.dir", first);
        folder.AddPackage("second.dir", second);
        DateLibrary dates(folder.Dir());
        InstallEngine engine(folder.Dir(), dates);
        EXPECT_EQ(engine.CountPendingEntries(), run.pending);
        EXPECT_EQ(engine.TotalBlocks(), run.blocks);
        // The directory search lists the packages by name, as NTFS does.
        ASSERT_EQ(engine.Packages().front().fileName, u"first.dir");
        const std::map<std::string, Decided> decisions = DecisionsOf(engine);
        // Exactly ten keys, so no entry is missing and no two entries were merged under one key.
        ASSERT_EQ(decisions.size(), std::size(table));
        for (const Expected& expected : table) {
            SCOPED_TRACE(expected.entry);
            const Decided& decided = decisions.at(expected.entry);
            EXPECT_EQ(decided.action, expected.*run.action);
            // A matched entry targets the installed spelling, such as Oxford.DIC. An unmatched
            // entry targets its own name.
            EXPECT_EQ(decided.target, host.DictDataDir() + u"\\" + expected.target);
        }
    }
}

// current.dic has an equal date, so it is not pending. Three entries remain: new installs, old
// upgrades and unnamed installs.
TEST(VersionCheck, DescribesThePendingEntriesInOrder) {
    StandInHost host;
    ASSERT_TRUE(IsHostInstalled());  // the wizard asks first, and the record is read afresh
    host.AddDictionary("old.dic", "2024-01-01");
    host.AddDictionary("current.dic", "2024-05-01");
    ProgramFolder folder;
    folder.AddPackage("p.dir", {{"new.dic", "2024-05-01", "\u725B\u6D25", 1},
                                {"current.dic", "2024-05-01", "Current", 1},
                                {"old.dic", "2024-05-01", "IP", 1},
                                {"unnamed.dic", "2024-05-01", "", 1}});
    DateLibrary dates(folder.Dir());
    InstallEngine engine(folder.Dir(), dates);
    ASSERT_EQ(engine.CountPendingEntries(), 3);
    std::u16string text = u"left over";
    // The text is replaced, not appended to. It lists the pending entries in package order as 安装
    // or 升级 followed by 《display name》. The escapes on the first entry are the 牛津 of the expected
    // text, and an empty display name gives 《》.
    engine.DescribePending(text);
    EXPECT_EQ(text, u"安装《牛津》升级《IP》安装《》");
}

// An entry whose date equals the installed one is neither pending nor counted in blocks, even at
// 100000 bytes. The description then stays empty.
TEST(VersionCheck, NothingPendingWhenEverythingIsCurrent) {
    StandInHost host;
    ASSERT_TRUE(IsHostInstalled());  // the wizard asks first, and the record is read afresh
    host.AddDictionary("current.dic", "2024-05-01");
    ProgramFolder folder;
    folder.AddPackage("p.dir", {{"current.dic", "2024-05-01", "Current", 100000}});
    DateLibrary dates(folder.Dir());
    InstallEngine engine(folder.Dir(), dates);
    EXPECT_EQ(engine.CountPendingEntries(), 0);
    EXPECT_EQ(engine.TotalBlocks(), 0);
    std::u16string text;
    engine.DescribePending(text);
    EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace lexsetup
