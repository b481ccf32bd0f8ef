// The installer's work on the host's files cut at every change it makes, as
// a killed process or a power loss cuts it, and followed by the next run's
// preparation: each file then holds its old content or its new one whole,
// the host's configuration included, and nothing else is left beside them.
#include "engine/date_library.h"
#include "engine/host_installation.h"
#include "engine/install_engine.h"
#include "engine/tests/crash_entry_files.h"
#include "engine/tests/engine_fixture.h"
#include "engine/tests/pass_recorder.h"
#include "standin/service_process.h"
#include "standin/standin_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace lexsetup {
namespace {

using testing::CrashEntryFiles;
using testing::PassRecorder;
using testing::ProgramFolder;
using testing::StandInHost;
using testing::StandInService;

enum class Work { Install, Upgrade, UpgradeOfAHeldFile, EnableAtFinish };

const char* NameOf(Work work) {
    switch (work) {
    case Work::Install: return "install";
    case Work::Upgrade: return "upgrade of a read-only file";
    case Work::UpgradeOfAHeldFile: return "upgrade of a file the service holds";
    case Work::EnableAtFinish: return "enabling at the finish";
    }
    return "";
}

// Every file of the host's folders that the installer writes into, by its
// path below plugin, with its content.
using Files = std::map<std::string, std::string>;

Files FilesOf(const StandInHost& host) {
    Files files;
    const std::filesystem::path plugin = std::filesystem::path(host.Location()) / "plugin";
    for (const char* folder : {"localquery", "localquery/dictdata", "image"}) {
        for (const auto& found : std::filesystem::directory_iterator(plugin / folder)) {
            if (found.is_directory()) continue;
            std::ifstream in(found.path(), std::ios::binary);
            files[std::string(folder) + "/" + found.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

// A host with one dictionary to install or upgrade, and an engine on a seam
// that can be cut, prepared and ready for the work.
struct CrashWorld {
    StandInHost host;
    ProgramFolder folder;
    DateLibrary dates {folder.Dir()};
    CrashEntryFiles files;
    InstallEngine engine {folder.Dir(), dates, &files};
    PassRecorder recorder;
    std::unique_ptr<StandInService> service;

    explicit CrashWorld(Work work) {
        if (!IsHostInstalled()) throw std::runtime_error("the stand-in host is not found");
        std::ofstream(std::filesystem::path(host.ConfigPath()), std::ios::binary)
            << "[other]\r\nid=other\r\nenable=1\r\n";
        folder.AddFile("dictconfig.ini", "[lexicon]\r\ndesc_name=Lexicon\r\nfrom=en\r\n");
        folder.AddFolder("dict_image");
        folder.AddFile("dict_image/lexicon.bmp", "new picture");
        if (work != Work::Install) {
            const std::u16string installed = host.AddDictionary("lexicon.dic", "2024-01-01", std::string(3000, 'o'));
            std::ofstream(std::filesystem::path(host.ImageDir()) / "lexicon.bmp", std::ios::binary) << "old picture";
            if (work == Work::Upgrade) {
                SetFileAttributesW(reinterpret_cast<const wchar_t*>(installed.c_str()), FILE_ATTRIBUTE_READONLY);
            }
            if (work == Work::UpgradeOfAHeldFile) {
                host.PlaceRepairTool(StandInHost::RepairTool::Stops);
                service = std::make_unique<StandInService>("whxsvc.exe", installed);
            }
        }
        if (work == Work::EnableAtFinish) {
            // Nothing to start: only the configuration is written.
            std::filesystem::remove(std::filesystem::path(host.Location()) / "Wordhaven.exe");
        }
        folder.AddPackage("p.dir", {{"lexicon.dic", "2024-05-01", "Lexicon", 5000}});
        if (!engine.Prepare()) throw std::runtime_error("cannot prepare");
    }

    void Run(Work work) {
        if (work == Work::EnableAtFinish) {
            engine.ApplyAndLaunch();
        } else {
            engine.Install(recorder.Window());
        }
    }
};

enum class Cut { Kill, PowerLoss };

TEST(InstallCrash, EveryFileIsOldOrNewAfterACutAndTheNextPreparation) {
    for (const Work work : {Work::Install, Work::Upgrade, Work::UpgradeOfAHeldFile, Work::EnableAtFinish}) {
        SCOPED_TRACE(NameOf(work));
        Files before, after;
        int changes = 0;
        {
            CrashWorld world(work);
            before = FilesOf(world.host);
            world.files.CutFrom(0);
            world.Run(work);
            changes = world.files.Changes();
            after = FilesOf(world.host);
        }
        ASSERT_NE(before, after);
        const std::string dictionary = "localquery/dictdata/lexicon.dic";
        for (int cut = 1; cut <= changes; ++cut) {
            for (const Cut how : {Cut::Kill, Cut::PowerLoss}) {
                SCOPED_TRACE((how == Cut::Kill ? "killed at change " : "power lost at change ") + std::to_string(cut));
                CrashWorld world(work);
                world.files.CutFrom(cut);
                world.Run(work);
                if (how == Cut::PowerLoss) world.files.LosePower();
                world.service.reset();

                // The next run.
                DateLibrary dates(world.folder.Dir());
                InstallEngine next(world.folder.Dir(), dates);
                ASSERT_TRUE(next.Prepare());
                const Files found = FilesOf(world.host);
                for (const auto& [name, content] : found) {
                    const bool old = before.count(name) != 0 && before.at(name) == content;
                    const bool fresh = after.count(name) != 0 && after.at(name) == content;
                    EXPECT_TRUE(old || fresh) << name << " is left over, or neither its old content nor its new one";
                }
                for (const auto& [name, content] : before) {
                    EXPECT_EQ(found.count(name), 1u) << name << " is gone";
                }
                // Decided on what is there: a dictionary still old is pending again.
                if (work != Work::EnableAtFinish) {
                    const bool written = found.count(dictionary) != 0 && found.at(dictionary) == after.at(dictionary);
                    EXPECT_EQ(next.CountPendingEntries(), written ? 0 : 1);
                }
            }
        }
    }
}

}  // namespace
}  // namespace lexsetup
