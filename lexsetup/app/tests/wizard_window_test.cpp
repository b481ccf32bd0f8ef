// The installer as a user meets it: lexsetup.exe started beside its packages
// with a stand-in host installed, its window found on the screen and driven
// with the mouse and the keyboard, its exit code and its work checked from
// outside. Screenshots of the pages go to LEXSETUP_SCREENSHOTS when set.
#include "app/tests/wizard_process.h"
#include "common/utf.h"
#include "engine/tests/engine_fixture.h"
#include "standin/service_process.h"
#include "standin/standin_host.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace lexsetup::testing {
namespace {

using RepairTool = StandInHost::RepairTool;

// The returned pointer aliases the string's UTF-16 buffer for the wide Windows calls, which works
// because wchar_t is 16 bits on Windows; it stays valid only while text lives unchanged.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// A program folder holding lexsetup.exe and its date library, with a
// stand-in host (or none) to install into.
struct InstallerWorld {
    // Declared before folder, so it is built first and destroyed last; RemoveHost leaves it null,
    // and HostKey and Installed dereference it, so those two must not be called after RemoveHost.
    std::unique_ptr<StandInHost> host = std::make_unique<StandInHost>();
    ProgramFolder folder;

    // copy_file with default options throws when the target already exists, and the constructor
    // lets that escape, failing the test that builds the world.
    InstallerWorld() {
        std::filesystem::copy_file(std::filesystem::path(TestProgramDir()) / "lexsetup.exe", Program());
    }
    // Joined without a separator, so this relies on folder.Dir() ending in one; the second folder
    // in the last test builds its path the same way.
    std::u16string Program() const { return folder.Dir() + u"lexsetup.exe"; }
    void RemoveHost() {
        host.reset();
        StandInHost::RemoveRecord();
    }
    // "(none)" comes back when the section or key is absent, which tests use to tell "never
    // written" from any written value; values longer than 63 characters come back cut short.
    std::u16string HostKey(const wchar_t* section, const wchar_t* key) const {
        wchar_t value[64];
        GetPrivateProfileStringW(section, key, L"(none)", value, 64, Wide(host->ConfigPath()));
        return reinterpret_cast<const char16_t*>(value);
    }
    // Reads the whole file as bytes; a missing file leaves the stream failed and yields an empty
    // string, so a comparison with the expected contents fails rather than throws.
    std::string Installed(const std::string& fileName) const {
        std::ifstream in(std::filesystem::path(host->DictDataDir()) / fileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// value_or(true) turns "no screenshot folder set" into a pass, so only a save that was tried and
// failed marks the test, with the page name in the message.
void Photograph(const WizardProcess& wizard, const char* page) {
    EXPECT_TRUE(SaveScreenshotAs(wizard.Window(), page).value_or(true)) << page;
}

// The Running page also shows Next but disabled, with the progress bar visible, so all three
// conditions are needed to single out the Welcome page.
bool OnWelcomePage(const WizardProcess& wizard) {
    return wizard.IsShown(kNextButton) && wizard.IsEnabled(kNextButton) && !wizard.IsShown(kProgressBar);
}

// The launch box appears on no other page, so its presence alone marks the Finished page.
bool OnFinishedPage(const WizardProcess& wizard) { return wizard.IsShown(kLaunchCheck); }

TEST(WizardWindow, InstallsEveryPendingEntryLineByLine) {
    InstallerWorld world;
    // The installed copy is held by the service, whose repair tool takes a
    // while: the Running page stays long enough to be seen.
    const std::u16string held = world.host->AddDictionary("lexicon.dic", "2024-01-01", "old lexicon");
    world.host->PlaceRepairTool(RepairTool::StopsAfter3s);
    StandInService service("whxsvc.exe", held);
    // Two entries: lexicon.dic replaces the held copy and is reported as an upgrade, idioms.dic is
    // new; the sizes 5000 and 3000 are what the Installed checks at the end expect.
    world.folder.AddPackage("chinese.dir", {{"lexicon.dic", "2025-06-01", "现代汉语词典", 5000},
                                            {"idioms.dic", "2025-06-01", "成语词典", 3000}});

    WizardProcess wizard(world.Program());
    ASSERT_TRUE(wizard.WaitForWindow());
    ASSERT_TRUE(WaitUntil([&] { return OnWelcomePage(wizard); }, 10000));
    EXPECT_EQ(wizard.Text(kPageText), u"词典安装向导将帮助您升级《现代汉语词典》安装《成语词典》本地词典数据。\r\n\r\n"
                                      u"点击“下一步”继续安装过程，点击“取消”退出词典安装向导。");
    EXPECT_EQ(wizard.Text(kNextButton), u"下一步(&N)>");
    EXPECT_EQ(wizard.Text(kCloseButton), u"取消(&C)");
    Photograph(wizard, "welcome");

    wizard.Click(kNextButton);
    // Waiting for a first log line as well as the bar means the front() call below never runs on
    // an empty list.
    ASSERT_TRUE(WaitUntil([&] { return wizard.IsShown(kProgressBar) && !wizard.LogLines().empty(); }, 20000));
    EXPECT_FALSE(wizard.IsShown(kPageText));
    EXPECT_FALSE(wizard.IsEnabled(kNextButton));
    EXPECT_FALSE(wizard.IsEnabled(kCloseButton));
    EXPECT_EQ(wizard.LogLines().front(), u"正在升级您本地的《现代汉语词典》，请稍候 ...");
    Photograph(wizard, "running");
    wizard.PressKey(VK_ESCAPE);  // refused while installing
    // Escape is refused while installing, so waiting 500 ms for an exit must time out and return
    // nothing.
    EXPECT_FALSE(wizard.WaitForExit(500).has_value());

    // The 60 s allowance covers the repair tool's delay in stopping the service that holds
    // lexicon.dic.
    ASSERT_TRUE(WaitUntil([&] { return OnFinishedPage(wizard); }, 60000));
    EXPECT_EQ(wizard.LogLines(), (std::vector<std::u16string> {
                                     u"正在升级您本地的《现代汉语词典》，请稍候 ...",
                                     u"已为您成功升级《现代汉语词典》到最新的版本。",
                                     u"正在为您安装《成语词典》，请稍候 ...",
                                     u"已为您成功安装《成语词典》。",
                                 }));
    EXPECT_EQ(wizard.Text(kLaunchCheck), u"立即启动Orbis Wordhaven并应用该词典(&R)");
    EXPECT_EQ(wizard.Text(kCloseButton), u"完成(&C)");
    EXPECT_TRUE(wizard.IsChecked(kLaunchCheck));
    Photograph(wizard, "finished");
    EXPECT_EQ(world.Installed("lexicon.dic"), std::string(5000, 'a'));
    EXPECT_EQ(world.Installed("idioms.dic"), std::string(3000, 'b'));
    EXPECT_TRUE(service.HasEnded());

    wizard.PressKey(VK_ESCAPE);
    // Escape on the Finished page ends with 2 and does not act as Finish, so the host is neither
    // started nor told to enable idioms.
    EXPECT_EQ(wizard.WaitForExit(), 2u);
    EXPECT_EQ(world.HostKey(L"idioms", L"enable"), u"(none)");  // the host was left alone
}

TEST(WizardWindow, FinishStartsTheHostOnlyWhenTheBoxIsTicked) {
    // Each pass builds its own world, service and wizard, so nothing from the ticked run carries
    // into the cleared one.
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "cleared");
        InstallerWorld world;
        world.host->PlaceRepairTool(RepairTool::Stops);
        world.host->PlaceHostProgram(500);
        StandInService service;
        world.folder.AddPackage("idioms.dir", {{"idioms.dic", "2025-06-01", "成语词典"}});

        WizardProcess wizard(world.Program());
        ASSERT_TRUE(wizard.WaitForWindow());
        ASSERT_TRUE(WaitUntil([&] { return OnWelcomePage(wizard); }, 10000));
        wizard.Click(kNextButton);
        ASSERT_TRUE(WaitUntil([&] { return OnFinishedPage(wizard); }, 60000));
        // One entry: the lines take the page text's place, the list stays hidden.
        EXPECT_EQ(wizard.Text(kPageText), u"已为您成功安装《成语词典》。");
        EXPECT_FALSE(wizard.IsShown(kLogList));
        // The box starts ticked, as the first test checks, so one click clears it; the wait below
        // covers the click arriving through the input queue.
        if (!ticked) wizard.Click(kLaunchCheck);
        ASSERT_TRUE(WaitUntil([&] { return wizard.IsChecked(kLaunchCheck) == ticked; }, 5000));

        wizard.Click(kCloseButton);
        EXPECT_EQ(wizard.WaitForExit(), 1u);
        // With the box ticked Finish stops the service and writes enable=1 for idioms; cleared,
        // the service keeps running and the key stays unwritten.
        EXPECT_EQ(service.HasEnded(10000), ticked);
        EXPECT_EQ(world.HostKey(L"idioms", L"enable"), ticked ? u"1" : u"(none)");
        if (ticked) {
            EXPECT_EQ(world.host->BroadcastsReceived(), 1);
        }
    }
}

enum class Situation { HostMissing, UpToDate, Pending };
enum class Gesture { CloseButton, CloseBox, Escape };

TEST(WizardWindow, EachWayOfClosingAPageGivesItsExitCode) {
    struct Case {
        const char* page;
        Situation situation;
        Gesture gesture;
        DWORD exitCode;
        const char16_t* closeCaption;
    };
    // Exit code depends on page and gesture: the close box on the host-missing page and Escape on
    // Welcome give 2, the close button gives 1 on both the up-to-date and Welcome pages.
    const Case cases[] = {
        {"host-missing", Situation::HostMissing, Gesture::CloseBox, 2, u"关闭"},
        {"up-to-date", Situation::UpToDate, Gesture::CloseButton, 1, u"关闭"},
        {"welcome-cancel", Situation::Pending, Gesture::CloseButton, 1, u"取消(&C)"},
        {"welcome-escape", Situation::Pending, Gesture::Escape, 2, u"取消(&C)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        InstallerWorld world;
        // The host copy is dated 2025-06-01; a package of the same date yields the up-to-date
        // page, 2025-07-01 is newer and yields Welcome, and HostMissing removes the host after
        // adding it.
        world.host->AddDictionary("lexicon.dic", "2025-06-01");
        if (c.situation == Situation::HostMissing) world.RemoveHost();
        const char* date = c.situation == Situation::UpToDate ? "2025-06-01" : "2025-07-01";
        world.folder.AddPackage("lexicon.dir", {{"lexicon.dic", date, "现代汉语词典"}});

        WizardProcess wizard(world.Program());
        ASSERT_TRUE(wizard.WaitForWindow());
        // Every page under test shows the close button, so it is waited on instead of a
        // page-specific control.
        ASSERT_TRUE(WaitUntil([&] { return wizard.IsShown(kCloseButton); }, 10000));
        EXPECT_EQ(wizard.Text(kCloseButton), c.closeCaption);
        // The download button is shown on the host-missing page and on no other.
        EXPECT_EQ(wizard.IsShown(kDownloadButton), c.situation == Situation::HostMissing);
        if (c.situation == Situation::HostMissing) {
            EXPECT_EQ(wizard.Text(kPageText), u"未检测到Orbis Wordhaven2.0安装信息，或您的Orbis Wordhaven2.0安装环境"
                                              u"并不完整。建议您重新安装Orbis Wordhaven2.0后再运行本安装向导。");
            Photograph(wizard, "host-missing");
        }
        if (c.situation == Situation::UpToDate) {
            EXPECT_EQ(wizard.Text(kPageText), u"您本地安装的词典数据版本高于本次安装向导提供的词典，"
                                              u"您无需安装本安装向导提供的词典。");
            Photograph(wizard, "up-to-date");
        }
        switch (c.gesture) {
        case Gesture::CloseButton: wizard.Click(kCloseButton); break;
        case Gesture::CloseBox: wizard.CloseBox(); break;
        case Gesture::Escape: wizard.PressKey(VK_ESCAPE); break;
        }
        EXPECT_EQ(wizard.WaitForExit(), c.exitCode);
    }
}

TEST(WizardWindow, AnUnreadablePackageSetEndsWithTwoAndNoWizard) {
    InstallerWorld world;
    // A file with the package-set extension that is not an archive makes the installer report it
    // in an OK box instead of opening the wizard.
    world.folder.AddFile("damaged.dir", "not a package archive");

    WizardProcess wizard(world.Program());
    const HWND box = wizard.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    wchar_t text[64] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 64);  // the box's message
    EXPECT_STREQ(text, L"fail");
    // A zero timeout checks once: by now the box is up and no wizard window exists.
    EXPECT_FALSE(wizard.WaitForWindow(0));
    ClickControl(GetDlgItem(box, IDOK));
    EXPECT_EQ(wizard.WaitForExit(), 2u);
}

TEST(WizardWindow, ASecondStartBringsTheOpenWizardForward) {
    InstallerWorld world;
    world.folder.AddPackage("lexicon.dir", {{"lexicon.dic", "2025-06-01", "现代汉语词典"}});
    WizardProcess first(world.Program());
    ASSERT_TRUE(first.WaitForWindow());
    // Minimizing the first wizard lets the test see whether the second start restores it.
    ShowWindow(first.Window(), SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(first.Window()) == TRUE; }, 5000));

    WizardProcess second(world.Program());
    // The second process ends with 0 and never shows a window of its own; the first then leaves
    // its minimized state and stays visible.
    EXPECT_EQ(second.WaitForExit(), 0u);
    EXPECT_FALSE(second.WaitForWindow(0));
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(first.Window()) == FALSE; }, 5000));
    EXPECT_TRUE(IsWindowVisible(first.Window()));

    first.PressKey(VK_ESCAPE);
    EXPECT_EQ(first.WaitForExit(), 2u);
}

// The names in the host's dictionary folder.
std::vector<std::string> DataFolder(const StandInHost& host) {
    // Names are converted to UTF-8 and sorted, so comparisons do not depend on directory order and
    // any leftover file shows up as an extra name.
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(host.DictDataDir()))) {
        names.push_back(lexstore::tools::Utf16ToUtf8(file.path().filename().u16string()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Next on the Welcome page. A click that comes while the display is still
// busy showing the window can be lost; Next acts only on the Welcome page,
// so clicking again is harmless.
bool StartInstallation(const WizardProcess& wizard) {
    // At most three clicks of 10 s each; the Finished page counts too, because a short
    // installation can pass the Running page between two polls.
    for (int click = 0; click < 3; ++click) {
        wizard.Click(kNextButton);
        if (WaitUntil([&] { return wizard.IsShown(kProgressBar) || OnFinishedPage(wizard); }, 10000)) return true;
    }
    return false;
}

// A started wizard through its Welcome page to the Finished page.
void RunToFinishedPage(WizardProcess& wizard) {
    ASSERT_TRUE(wizard.WaitForWindow());
    ASSERT_TRUE(WaitUntil([&] { return OnWelcomePage(wizard); }, 10000));
    ASSERT_TRUE(StartInstallation(wizard));
    // 120 s covers the largest installation here, the 4 MiB upgrade.
    ASSERT_TRUE(WaitUntil([&] { return OnFinishedPage(wizard); }, 120000));
}

TEST(WizardWindow, AnUpgradeKilledHalfwayIsFinishedByTheNextStart) {
    InstallerWorld world;
    const std::string old(100000, 'o');
    world.host->AddDictionary("lexicon.dic", "2024-01-01", old);
    // 4 MiB in 2048 blocks is 2048 bytes a block, so a bar position of 100 means roughly 200 KB
    // copied, about 5% of the way.
    constexpr size_t kSize = 4 * 1024 * 1024;  // 2048 blocks
    world.folder.AddPackage("lexicon.dir", {{"lexicon.dic", "2025-06-01", "现代汉语词典", kSize}});
    {
        // The inner block ends this WizardProcess before the next start, so the two runs never
        // overlap.
        WizardProcess wizard(world.Program());
        ASSERT_TRUE(wizard.WaitForWindow());
        ASSERT_TRUE(WaitUntil([&] { return OnWelcomePage(wizard); }, 10000));
        ASSERT_TRUE(StartInstallation(wizard));
        const HWND bar = GetDlgItem(wizard.Window(), kProgressBar);
        ASSERT_TRUE(WaitUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) >= 100; }, 120000))
            << "at block " << SendMessageW(bar, PBM_GETPOS, 0, 0);
        ASSERT_TRUE(wizard.Kill());
        EXPECT_LT(SendMessageW(bar, PBM_GETPOS, 0, 0), 2048);
    }
    // The killed run kept the old dictionary whole.
    EXPECT_TRUE(world.Installed("lexicon.dic") == old);

    WizardProcess again(world.Program());
    ASSERT_NO_FATAL_FAILURE(RunToFinishedPage(again));
    again.PressKey(VK_ESCAPE);
    EXPECT_EQ(again.WaitForExit(), 2u);
    // The next start completes the upgrade, and the folder holds only lexicon.dic, with nothing
    // left by the killed run.
    EXPECT_TRUE(world.Installed("lexicon.dic") == std::string(kSize, 'a'));
    EXPECT_EQ(DataFolder(*world.host), std::vector<std::string> {"lexicon.dic"});
}

// Libraries named like the system's, as anyone could leave them in the
// downloads folder the installer runs from. Each planted copy records it if
// it is ever loaded.
const char* const kPlantedNames[] = {
    "advapi32", "bcrypt", "combase", "comctl32", "comdlg32", "cryptbase", "cryptsp", "dwmapi", "gdi32",
    "imm32", "iertutil", "msimg32", "ntmarta", "ole32", "oleaut32", "profapi", "propsys", "rpcrt4",
    "sechost", "shcore", "shell32", "shlwapi", "ucrtbase", "urlmon", "user32", "userenv", "uxtheme",
    "version", "windowscodecs", "winhttp", "wininet", "zlib1",
};

// One planted_library.dll is copied under each listed name into the folder that holds
// lexsetup.exe.
void PlantLibraries(const InstallerWorld& world) {
    const std::filesystem::path planted = std::filesystem::path(TestProgramDir()) / "planted_library.dll";
    for (const char* name : kPlantedNames) {
        std::filesystem::copy_file(planted, std::filesystem::path(world.folder.Dir()) / (std::string(name) + ".dll"));
    }
}

// A NAME.dll.loaded file beside the copy is the record that the planted library was loaded.
std::vector<std::string> LoadedPlantedLibraries(const InstallerWorld& world) {
    std::vector<std::string> loaded;
    for (const char* name : kPlantedNames) {
        if (std::filesystem::exists(std::filesystem::path(world.folder.Dir()) / (std::string(name) + ".dll.loaded"))) {
            loaded.push_back(name);
        }
    }
    return loaded;
}

TEST(WizardWindow, LibrariesPlantedBesideTheInstallerAreNeverLoaded) {
    {
        // The first scope covers the installation and the host start that Finish triggers; the
        // second covers the host-missing page and its download button, which ends with 1.
        SCOPED_TRACE("installation and Finish");
        InstallerWorld world;
        world.host->PlaceRepairTool(RepairTool::Stops);
        world.host->PlaceHostProgram(500);
        StandInService service;
        world.folder.AddPackage("idioms.dir", {{"idioms.dic", "2025-06-01", "成语词典"}});
        PlantLibraries(world);
        WizardProcess wizard(world.Program());
        ASSERT_NO_FATAL_FAILURE(RunToFinishedPage(wizard));
        wizard.Click(kCloseButton);
        EXPECT_EQ(wizard.WaitForExit(), 1u);
        EXPECT_EQ(world.host->BroadcastsReceived(), 1);  // the host was started
        EXPECT_EQ(LoadedPlantedLibraries(world), std::vector<std::string> {});
    }
    {
        SCOPED_TRACE("host missing, download page");
        InstallerWorld world;
        world.RemoveHost();
        PlantLibraries(world);
        WizardProcess wizard(world.Program());
        ASSERT_TRUE(wizard.WaitForWindow());
        ASSERT_TRUE(WaitUntil([&] { return wizard.IsShown(kDownloadButton); }, 10000));
        wizard.Click(kDownloadButton);
        EXPECT_EQ(wizard.WaitForExit(), 1u);
        EXPECT_EQ(LoadedPlantedLibraries(world), std::vector<std::string> {});
    }
}

TEST(WizardWindow, ANameVariantOfANewerInstalledDictionaryLeavesItAsItIs) {
    InstallerWorld world;
    // The installed name starts with a lowercase é; the package entry spells the same name with a
    // capital É, so the two differ only in case.
    const std::u16string installed = world.host->DictDataDir() + u"\\\u00E9t\u00E9.dic";
    std::ofstream(std::filesystem::path(installed), std::ios::binary) << "the newer installed dictionary";
    SetFileDate(installed, "2025-07-01");
    // The package copy (2025-06-01) is older than the installed one (2025-07-01), so the
    // up-to-date page must appear and the folder must keep its single lowercase name.
    world.folder.AddPackage("ete.dir", {{"\xC3\x89t\xC3\xA9.dic", "2025-06-01", "Été"}});

    WizardProcess wizard(world.Program());
    ASSERT_TRUE(wizard.WaitForWindow());
    ASSERT_TRUE(WaitUntil([&] { return wizard.IsShown(kCloseButton); }, 10000));
    EXPECT_EQ(wizard.Text(kPageText), u"您本地安装的词典数据版本高于本次安装向导提供的词典，"
                                      u"您无需安装本安装向导提供的词典。");
    wizard.Click(kCloseButton);
    EXPECT_EQ(wizard.WaitForExit(), 1u);
    std::ifstream in(std::filesystem::path(installed), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the newer installed dictionary");
    EXPECT_EQ(DataFolder(*world.host), std::vector<std::string> {"\xC3\xA9t\xC3\xA9.dic"});
}

TEST(WizardWindow, AFailedEntryLeavesTheFileItWouldReplaceByteForByte) {
    InstallerWorld world;
    world.host->AddDictionary("user.IDX", "2024-01-01", "the user's own index");
    // Again the names differ only in case, user.IDX installed against user.idx packaged.
    world.folder.AddPackage("user.dir", {{"user.idx", "2025-06-01", "用户词典", 5000}});
    const std::filesystem::path archive = std::filesystem::path(world.folder.Dir()) / "user.dir";
    // Cutting 1000 bytes off the archive leaves the entry unreadable, so installing it must fail.
    std::filesystem::resize_file(archive, std::filesystem::file_size(archive) - 1000);

    WizardProcess wizard(world.Program());
    ASSERT_NO_FATAL_FAILURE(RunToFinishedPage(wizard));
    EXPECT_EQ(wizard.Text(kPageText), u"安装《用户词典》失败!");
    wizard.PressKey(VK_ESCAPE);
    EXPECT_EQ(wizard.WaitForExit(), 2u);
    // After the failure the old bytes and the uppercase name are both still there, with no second
    // file beside them.
    EXPECT_EQ(world.Installed("user.IDX"), "the user's own index");
    EXPECT_EQ(DataFolder(*world.host), std::vector<std::string> {"user.IDX"});
}

// Clicks a button of a message box until the box is gone: a click that comes
// while the box is still being shown can be lost.
bool ClickBoxButton(HWND box, int button) {
    // Up to three clicks, each followed by a wait of up to 5 s for the box to be destroyed.
    for (int click = 0; click < 3; ++click) {
        ClickControl(GetDlgItem(box, button));
        if (WaitUntil([&] { return IsWindow(box) == FALSE; }, 5000)) return true;
    }
    return false;
}

// The text of a message box.
std::wstring BoxText(HWND box) {
    wchar_t text[128] = {};
    // Text longer than 127 characters comes back cut short.
    GetDlgItemTextW(box, 0xFFFF, text, 128);
    return text;
}

TEST(WizardWindow, ASecondInstallerFromAnotherFolderWaitsForTheFirst) {
    const std::wstring waiting = L"另一个词典安装向导正在运行。请等它结束后点击“重试”，或点击“取消”退出。";
    InstallerWorld world;
    world.folder.AddPackage("lexicon.dir", {{"lexicon.dic", "2025-06-01", "现代汉语词典"}});
    // A second folder with its own copy of the installer and a different package, so its start is
    // a separate installer rather than a second start of the first.
    ProgramFolder otherFolder;
    otherFolder.AddPackage("idioms.dir", {{"idioms.dic", "2025-06-01", "成语词典"}});
    const std::u16string otherProgram = otherFolder.Dir() + u"lexsetup.exe";
    std::filesystem::copy_file(std::filesystem::path(TestProgramDir()) / "lexsetup.exe", otherProgram);

    WizardProcess first(world.Program());
    ASSERT_TRUE(first.WaitForWindow());
    ASSERT_TRUE(WaitUntil([&] { return OnWelcomePage(first); }, 10000));
    {
        SCOPED_TRACE("cancelled");
        WizardProcess second(otherProgram);
        const HWND box = second.WaitForMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(BoxText(box), waiting);
        // Cancel on the waiting box ends the second installer with 2 and leaves the first
        // untouched.
        ASSERT_TRUE(ClickBoxButton(box, IDCANCEL));
        EXPECT_EQ(second.WaitForExit(), 2u);
    }
    {
        SCOPED_TRACE("retried");
        WizardProcess second(otherProgram);
        const HWND box = second.WaitForMessageBox();
        ASSERT_NE(box, nullptr);
        // Retry with the first still open brings the same question back in a new box.
        ASSERT_TRUE(ClickBoxButton(box, IDRETRY));  // the first is still open: asked again
        const HWND again = second.WaitForMessageBox();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(BoxText(again), waiting);
        first.CloseBox();
        EXPECT_EQ(first.WaitForExit(), 2u);
        // The box bears the wizard's title too: the wizard is what shows after it.
        ASSERT_TRUE(ClickBoxButton(again, IDRETRY));
        // Once the first has ended, Retry lets the second go on to its own wizard, whose Welcome
        // text names only its own package.
        ASSERT_TRUE(second.WaitForWindow());
        ASSERT_TRUE(WaitUntil([&] { return OnWelcomePage(second); }, 10000));
        EXPECT_EQ(second.Text(kPageText), u"词典安装向导将帮助您安装《成语词典》本地词典数据。\r\n\r\n"
                                          u"点击“下一步”继续安装过程，点击“取消”退出词典安装向导。");
        second.PressKey(VK_ESCAPE);
        EXPECT_EQ(second.WaitForExit(), 2u);
    }
}

}  // namespace
}  // namespace lexsetup::testing
