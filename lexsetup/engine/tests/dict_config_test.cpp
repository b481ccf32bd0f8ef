#include "engine/date_library.h"
#include "engine/host_installation.h"
#include "engine/install_engine.h"
#include "engine/tests/engine_fixture.h"
#include "standin/standin_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace lexsetup {
namespace {

using testing::ProgramFolder;
using testing::StandInHost;

// A key of the host's configuration, or "(none)" when it is not there.
std::u16string HostKey(const StandInHost& host, const char16_t* section, const char16_t* key) {
    // 1024 characters leave room for the 259-character value of the longest case; a missing key
    // yields the "(none)" default.
    wchar_t value[1024];
    GetPrivateProfileStringW(reinterpret_cast<const wchar_t*>(section), reinterpret_cast<const wchar_t*>(key),
                             L"(none)", value, 1024, reinterpret_cast<const wchar_t*>(host.ConfigPath().c_str()));
    return reinterpret_cast<const char16_t*>(value);
}

std::string ReadAll(const std::u16string& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    // Reads the file as raw bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

PackageEntry Named(const char16_t* name) {
    // Only the name is set; MergeDictConfig is given no other field.
    PackageEntry entry;
    entry.name = name;
    return entry;
}

TEST(DictConfig, MergesTheDescriptionIntoTheHostsSection) {
    // 300 characters, longer than the 259 kept, so the cut shows.
    const std::string longIntro(300, 'x');
    struct Case {
        const char* what;
        std::string description;  // dictconfig.ini beside the installer; empty: none
        bool merged;
        // Expected in section oxford of the host's file afterwards.
        const char16_t* descName;
        const char16_t* catalog;
        const char16_t* to;
        std::u16string intro;
    };
    // The third case's [OXFORD] still matches oxford because profile section names compare without
    // case. In every case catalog stays "host's": the empty catalog= in the second case leaves the
    // host's value alone.
    const Case cases[] = {
        {"no dictconfig.ini: only the id", "", false, u"(none)", u"host's", u"(none)", u"(none)"},
        {"values copied, empty and missing ones leave the host's",
         "[oxford]\r\ndesc_name=Oxford English\r\ncatalog=\r\nto=zh\r\n[other]\r\ndesc_intro=not ours\r\n", true,
         u"Oxford English", u"host's", u"zh", u"(none)"},
        {"a long value is cut to 259 characters", "[OXFORD]\r\ndesc_intro=" + longIntro + "\r\n", true,
         u"(none)", u"host's", u"(none)", std::u16string(259, u'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInHost host;
        ASSERT_TRUE(IsHostInstalled());
        ProgramFolder folder;
        if (!c.description.empty()) folder.AddFile("dictconfig.ini", c.description);
        // The host file is seeded with catalog=host's before each run, so the case can show
        // whether the merge overwrote it.
        std::ofstream(std::filesystem::path(host.ConfigPath()), std::ios::binary) << "[oxford]\r\ncatalog=host's\r\n";
        DateLibrary dates(folder.Dir());
        InstallEngine engine(folder.Dir(), dates);
        EXPECT_EQ(engine.MergeDictConfig(Named(u"oxford")), c.merged);
        // id is written even when there is no dictconfig.ini and the merge reports false.
        EXPECT_EQ(HostKey(host, u"oxford", u"id"), u"oxford");
        EXPECT_EQ(HostKey(host, u"oxford", u"desc_name"), c.descName);
        EXPECT_EQ(HostKey(host, u"oxford", u"catalog"), c.catalog);
        EXPECT_EQ(HostKey(host, u"oxford", u"to"), c.to);
        EXPECT_EQ(HostKey(host, u"oxford", u"desc_intro"), c.intro);
        // Values under other sections of dictconfig.ini are never copied.
        EXPECT_EQ(HostKey(host, u"other", u"desc_intro"), u"(none)");
    }
}

TEST(DictConfig, AMissingHostFileIsNotCreated) {
    StandInHost host;
    ASSERT_TRUE(IsHostInstalled());
    ProgramFolder folder;
    folder.AddFile("dictconfig.ini", "[oxford]\r\ndesc_name=Oxford\r\n");
    // With the host's file removed, the merge must fail rather than create it.
    std::filesystem::remove(std::filesystem::path(host.ConfigPath()));
    DateLibrary dates(folder.Dir());
    InstallEngine engine(folder.Dir(), dates);
    EXPECT_FALSE(engine.MergeDictConfig(Named(u"oxford")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(host.ConfigPath())));
}

TEST(DictConfig, CopiesTheImageOverAnOlderOne) {
    StandInHost host;
    ASSERT_TRUE(IsHostInstalled());
    ProgramFolder folder;
    folder.AddFolder("dict_image");
    // The folder is made first because the picture lives inside it.
    folder.AddFile("dict_image/oxford.bmp", "new picture");
    const std::u16string installed = host.ImageDir() + u"\\oxford.bmp";
    // An older picture is already installed, so the copy must overwrite it.
    std::ofstream(std::filesystem::path(installed), std::ios::binary) << "old picture";
    DateLibrary dates(folder.Dir());
    InstallEngine engine(folder.Dir(), dates);
    EXPECT_TRUE(engine.CopyDictImage(u"oxford"));
    EXPECT_EQ(ReadAll(installed), "new picture");
    EXPECT_FALSE(engine.CopyDictImage(u"collins"));  // the package has no picture for it
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(host.ImageDir() + u"\\collins.bmp")));
}

}  // namespace
}  // namespace lexsetup
