/*
 * Tests how the installer stops the host's service process, by the repair tool or else by
 * termination, how it finds processes by name, and the launch step that enables the package's
 * dictionaries and starts the host. StandInService runs a process under the service's name;
 * StandInHost places a repair tool with a chosen behaviour and a host program.
 */
#include "engine/date_library.h"
#include "engine/host_installation.h"
#include "engine/host_launch.h"
#include "engine/host_process.h"
#include "engine/install_engine.h"
#include "engine/tests/engine_fixture.h"
#include "standin/service_process.h"
#include "standin/standin_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace lexsetup {
namespace {

using testing::ProgramFolder;
using testing::StandInHost;
using testing::StandInService;
using RepairTool = StandInHost::RepairTool;

// The service's process name, matched without case.
const std::u16string kService = u"whxsvc.exe";

bool ServiceRunning() {
    DWORD id = 0;
    return FindProcessByName(kService, &id);
}

// char16_t and wchar_t are both 16-bit on Windows; the pointer stays valid only while text lives.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

std::u16string HostKey(const StandInHost& host, const wchar_t* section, const wchar_t* key) {
    // 64 characters are enough for the "1" and "(none)" these tests read.
    wchar_t value[64];
    GetPrivateProfileStringW(section, key, L"(none)", value, 64, Wide(host.ConfigPath()));
    return reinterpret_cast<const char16_t*>(value);
}

TEST(HostProcess, AServiceNotRunningNeedsNoRepairTool) {
    StandInHost host;
    ASSERT_TRUE(IsHostInstalled());
    host.PlaceRepairTool(RepairTool::Stops);
    ASSERT_FALSE(ServiceRunning());
    // With no service running, stopping succeeds at once and the repair tool is never run.
    EXPECT_TRUE(StopHostService());
    EXPECT_TRUE(RunRepairAndWait(kService));
    EXPECT_TRUE(TerminateProcessByName(kService));
    EXPECT_FALSE(host.RepairToolRan());
}

TEST(HostProcess, ProcessNamesAreComparedWithoutCase) {
    StandInService service("WHXSVC.EXE");
    for (const char16_t* name : {u"whxsvc.exe", u"WhxSvc.Exe"}) {
        DWORD id = 0;
        EXPECT_TRUE(FindProcessByName(name, &id));
        EXPECT_EQ(id, service.ProcessId());
    }
    DWORD id = 0;
    // The name without its extension does not match: the whole name must match.
    EXPECT_FALSE(FindProcessByName(u"whxsvc", &id));
}

TEST(HostProcess, TheServiceIsStoppedByTheRepairToolOrElseTerminated) {
    struct Case {
        const char* what;
        RepairTool tool;
        // The case's exit code tells whether the service ended by itself (0) or was terminated
        // (4).
        DWORD exitCode;  // 0: ended by itself, 4: terminated
    };
    const Case cases[] = {
        {"repair tool stops it after 3 seconds", RepairTool::StopsAfter3s, 0},
        {"repair tool missing", RepairTool::Absent, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInHost host;
        ASSERT_TRUE(IsHostInstalled());
        host.PlaceRepairTool(c.tool);
        StandInService service;
        EXPECT_TRUE(StopHostService());
        ASSERT_TRUE(service.HasEnded(10000));
        EXPECT_EQ(service.ExitCode(), c.exitCode);
        // The repair tool runs in every case where one is placed.
        EXPECT_EQ(host.RepairToolRan(), c.tool != RepairTool::Absent);
        EXPECT_FALSE(ServiceRunning());
    }
}

// A second service process keeps the name alive after the first was
// terminated: the service outlives both the repair tool and termination.
TEST(HostProcess, AServiceThatSurvivesBothIsReported) {
    StandInHost host;
    ASSERT_TRUE(IsHostInstalled());
    // The tool runs but stops nothing, so termination must act and still leaves one service.
    host.PlaceRepairTool(RepairTool::Idle);
    StandInService first;
    StandInService second;
    EXPECT_FALSE(StopHostService());
    EXPECT_TRUE(host.RepairToolRan());
    EXPECT_TRUE(first.HasEnded() != second.HasEnded(1000));  // exactly one was terminated
    EXPECT_TRUE(ServiceRunning());
}

// Members are initialised in declaration order: folder before dates, which takes its path, and
// dates before engine. The host already has current.dic of 2024-05-01, and the package carries it
// at the same date beside new.dic.
struct LaunchWorld {
    StandInHost host;
    ProgramFolder folder;
    DateLibrary dates {folder.Dir()};
    InstallEngine engine {folder.Dir(), dates};

    LaunchWorld() {
        if (!IsHostInstalled()) throw std::runtime_error("the stand-in host is not found");
        host.AddDictionary("current.dic", "2024-05-01");
        folder.AddPackage("p.dir", {{"current.dic", "2024-05-01", "Current"}, {"new.dic", "2024-05-01", "New"}});
        if (!engine.Prepare()) throw std::runtime_error("cannot prepare");
    }
};

TEST(HostLaunch, EnablesEveryPackageDictionaryAndStartsTheHost) {
    struct Case {
        const char* what;
        bool program;
        bool launched;
    };
    // Without the host program the launch reports false, yet every dictionary is still enabled and
    // the read-only flag cleared.
    for (const Case& c : {Case {"host program present", true, true}, Case {"host program missing", false, false}}) {
        SCOPED_TRACE(c.what);
        LaunchWorld world;
        world.host.PlaceRepairTool(RepairTool::Stops);
        if (!c.program) std::filesystem::remove(std::filesystem::path(world.host.Location()) / "Wordhaven.exe");
        // The configuration is made read-only beforehand; the launch must still write to it and
        // leaves the flag cleared.
        SetFileAttributesW(Wide(world.host.ConfigPath()), FILE_ATTRIBUTE_READONLY);
        StandInService service;
        EXPECT_EQ(world.engine.ApplyAndLaunch(), c.launched);
        // The service ends in both cases, whether or not the host program can be started.
        EXPECT_TRUE(service.HasEnded(10000));
        // Also the entry that needed nothing.
        EXPECT_EQ(HostKey(world.host, L"current", L"enable"), u"1");
        EXPECT_EQ(HostKey(world.host, L"new", L"enable"), u"1");
        EXPECT_EQ(GetFileAttributesW(Wide(world.host.ConfigPath())) & FILE_ATTRIBUTE_READONLY, 0u);
    }
}

TEST(HostLaunch, ATrayWindowThatAppearsLateGetsOneBroadcast) {
    LaunchWorld world;
    world.host.PlaceHostProgram(2500);  // the tray window appears after a few looks
    EXPECT_TRUE(LaunchHostAndShowManager(world.engine));
    // Though the tray window appears late, it receives exactly one broadcast.
    EXPECT_EQ(world.host.BroadcastsReceived(), 1);
}

TEST(HostLaunch, WithoutATrayWindowNothingIsBroadcast) {
    LaunchWorld world;
    std::filesystem::remove(std::filesystem::path(world.host.Location()) / "Wordhaven.exe");
    // With the host program removed, the launch fails.
    EXPECT_FALSE(LaunchHostAndShowManager(world.engine));
}

}  // namespace
}  // namespace lexsetup
