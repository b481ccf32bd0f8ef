/*
 * Starts the wizard's installation pass on the worker thread with COM set up, and can instead tell
 * the dialog that every pending install or upgrade entry failed when no pass can run.
 */
#include "app/worker.h"

#include "engine/win32_text.h"
#include "ui/worker_messages.h"

#include <objbase.h>

namespace lexsetup {

DWORD WINAPI WorkerThreadProc(LPVOID param) {
    const WorkerParam* start = static_cast<const WorkerParam*>(param);
    // Any missing piece refuses the start with 1, before COM is touched.
    if (start == nullptr || start->dialog == nullptr || start->actions == nullptr) return 1;
    // The pass may start the host's repair tool through the shell, which
    // needs COM on the thread that calls it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const bool installed = start->actions->Install(start->dialog);
    // Uninitialised only when the call above succeeded; a failed CoInitializeEx does not stop the
    // pass.
    if (SUCCEEDED(com)) CoUninitialize();
    return installed ? 0 : static_cast<DWORD>(-1);
}

void ReportNothingInstalled(HWND dialog, const InstallEngine& engine) {
    SendMessageW(dialog, WM_INSTALL_START, 0, 0);
    for (const PackageFile& package : engine.Packages()) {
        for (const PackageEntry& entry : package.entries) {
            if (entry.action != ActionInstall && entry.action != ActionUpgrade) continue;
            // SendMessageW returns only after the dialog has handled each message, so the name's
            // text must stay valid only across the two sends.
            const WPARAM name = reinterpret_cast<WPARAM>(Wide(entry.displayName));
            SendMessageW(dialog, WM_ENTRY_STARTED, name, entry.action);
            SendMessageW(dialog, WM_ENTRY_FAILED, name, entry.action);
        }
    }
    SendMessageW(dialog, WM_INSTALL_FINISHED, 0, 0);
}

}  // namespace lexsetup
