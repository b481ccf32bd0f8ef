/*
 * Finishes the wizard: ApplyAndLaunch stops the host's service, enables every package entry in the
 * host's query configuration through a ConfigCopy and starts the host, and
 * LaunchHostAndShowManager then polls for the tray window before broadcasting the registered
 * show-manager message.
 */
#include "engine/host_launch.h"

#include "engine/config_copy.h"
#include "engine/host_installation.h"
#include "engine/host_process.h"
#include "engine/win32_text.h"

#include <windows.h>

namespace lexsetup {

const wchar_t kTrayWindowTitle[] = L"WHTray";
const wchar_t kShowManagerMessageName[] = L"ShowDictManagerWindow_MsgName";

namespace {

constexpr int kTrayChecks = 20;
constexpr DWORD kTrayPauseMs = 500;

}  // namespace

bool InstallEngine::ApplyAndLaunch() {
    if (!StopHostService()) return false;
    std::u16string hostConfig;
    if (!GetLocalQueryConfigPath(hostConfig)) return false;
    DWORD attributes = GetFileAttributesW(Wide(hostConfig));
    // A missing configuration gets FILE_ATTRIBUTE_NORMAL; an existing one keeps its other
    // attributes and loses only read-only.
    if (attributes == INVALID_FILE_ATTRIBUTES) attributes = FILE_ATTRIBUTE_NORMAL;
    Files().SetAttributes(hostConfig, attributes & ~DWORD {FILE_ATTRIBUTE_READONLY});
    // Every dictionary of the package, also those already current or failed:
    // the user installed the package to use them. A missing file is made.
    ConfigCopy config(Files(), hostConfig);
    // When Begin fails nothing is written, yet the host is still launched.
    if (config.Begin()) {
        for (const PackageFile& package : m_packages) {
            for (const PackageEntry& entry : package.entries) config.Write(entry.name, L"enable", L"1");
        }
        config.Commit();
    }
    return LaunchHost();
}

bool LaunchHostAndShowManager(InstallEngine& engine) {
    engine.ApplyAndLaunch();
    bool found = false;
    // Twenty checks 500 ms apart: the tray window has about 10 seconds to appear.
    for (int check = 0; check < kTrayChecks && !found; ++check) {
        found = FindWindowW(nullptr, kTrayWindowTitle) != nullptr;
        if (!found) Sleep(kTrayPauseMs);
    }
    if (!found) return false;
    const UINT message = RegisterWindowMessageW(kShowManagerMessageName);
    // Without a message id the tray was still found, so the result stays true.
    if (message == 0) return true;
    DWORD recipients = BSM_APPLICATIONS | BSM_ALLDESKTOPS;
    BroadcastSystemMessageW(BSF_IGNORECURRENTTASK | BSF_POSTMESSAGE | BSF_FORCEIFHUNG | BSF_ALLOWSFW, &recipients,
                            message, 0, 0);
    return true;
}

}  // namespace lexsetup
