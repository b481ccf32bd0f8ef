// A tour of the installer for people trying it out: wizard_tour FOLDER runs
// FOLDER\lexsetup.exe (with its packages and date library beside it) three
// times against a stand-in host installation, as a user would, and says what
// happened: a whole installation from the Welcome page to Finish, a second
// start with nothing left to do, and a start with no host installed.
// Screenshots of the pages go to LEXSETUP_SCREENSHOTS when it is set.
#include "app/tests/wizard_process.h"
#include "standin/service_process.h"
#include "standin/standin_host.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace lexsetup::testing;

const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

void Say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

void Photograph(const WizardProcess& wizard, const char* page) {
    const std::optional<bool> saved = SaveScreenshotAs(wizard.Window(), page);
    if (saved) std::printf("  screenshot %s.bmp%s\n", page, *saved ? "" : " failed");
}

bool Fail(const char* what) {
    std::printf("  FAILED: %s\n", what);
    return false;
}

void ReportExit(const WizardProcess& wizard) {
    const auto code = wizard.WaitForExit();
    if (code) {
        std::printf("  lexsetup ended with exit code %lu\n", static_cast<unsigned long>(*code));
    } else {
        Fail("lexsetup did not end");
    }
}

void ReportDictionaries(const StandInHost& host) {
    for (const auto& file : std::filesystem::directory_iterator(host.DictDataDir())) {
        wchar_t enabled[16] = {};
        GetPrivateProfileStringW(file.path().stem().c_str(), L"enable", L"-", enabled, 16, Wide(host.ConfigPath()));
        std::printf("  host dictionary %s: %llu bytes, enable=%ls\n", file.path().filename().string().c_str(),
                    static_cast<unsigned long long>(file.file_size()), enabled);
    }
}

bool InstallEverything(const std::u16string& program, StandInHost& host) {
    Say("1. Install: the host has an older lexicon.dic, held open by its service.");
    const std::u16string held = host.AddDictionary("lexicon.dic", "2024-01-01", "an older lexicon");
    host.PlaceRepairTool(StandInHost::RepairTool::StopsAfter3s);
    host.PlaceHostProgram(500);
    StandInService service("whxsvc.exe", held);

    WizardProcess wizard(program);
    if (!wizard.WaitForWindow()) return Fail("no wizard window");
    Photograph(wizard, "welcome");
    Say("  Welcome page shown; pressing Next.");
    wizard.Click(kNextButton);
    if (!WaitUntil([&] { return wizard.IsShown(kProgressBar); }, 20000)) return Fail("no Running page");
    Photograph(wizard, "running");
    if (!WaitUntil([&] { return wizard.IsShown(kLaunchCheck); }, 60000)) return Fail("no Finished page");
    Photograph(wizard, "finished");
    std::printf("  Finished page shown with %zu progress lines; pressing Finish with the box ticked.\n",
                wizard.LogLines().size());
    wizard.Click(kCloseButton);
    ReportExit(wizard);
    std::printf("  host service %s\n", service.HasEnded(10000) ? "stopped" : "still running");
    std::printf("  host program started; its tray window received %d show-manager broadcast(s)\n",
                host.BroadcastsReceived());
    ReportDictionaries(host);
    return true;
}

// Starts the wizard, photographs its first page and leaves it by leave.
bool VisitFirstPage(const std::u16string& program, const char* page, const char* leaving,
                    void (*leave)(const WizardProcess&)) {
    WizardProcess wizard(program);
    if (!wizard.WaitForWindow()) return Fail("no wizard window");
    Photograph(wizard, page);
    std::printf("  %s page shown; %s.\n", page, leaving);
    leave(wizard);
    ReportExit(wizard);
    return true;
}

bool StartAgain(const std::u16string& program) {
    Say("2. Start again: everything is installed.");
    return VisitFirstPage(program, "up-to-date", "pressing Close",
                          [](const WizardProcess& wizard) { wizard.Click(kCloseButton); });
}

bool StartWithoutHost(const std::u16string& program) {
    Say("3. Start with no host installed.");
    return VisitFirstPage(program, "host-missing", "closing it with the title bar's close box",
                          [](const WizardProcess& wizard) { wizard.CloseBox(); });
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wizard_tour FOLDER (the folder of lexsetup.exe and its packages)\n");
        return 2;
    }
    const std::u16string program = (std::filesystem::path(argv[1]) / "lexsetup.exe").u16string();
    bool toured = false;
    {
        StandInHost host;  // gone, with its installation record, at the end of this block
        toured = InstallEverything(program, host) && StartAgain(program);
    }
    toured = toured && StartWithoutHost(program);
    return toured ? 0 : 1;
}
