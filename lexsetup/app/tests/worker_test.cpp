/*
 * Runs WorkerThreadProc on a real thread for each row of a table and checks its exit code and
 * whether the fake pass was handed the dialog's window, covering the three refusals (1) and both
 * pass outcomes (0 and -1).
 */
#include "app/worker.h"

#include <gtest/gtest.h>

namespace lexsetup {
namespace {

struct RecordingActions : InstallActions {
    bool result = true;
    HWND installedFor = nullptr;
    bool Install(HWND dialog) override {
        installedFor = dialog;
        return result;
    }
    bool LaunchHostAndShowManager() override { return false; }
};

TEST(WorkerThread, ExitCodeFollowsTheStartBlockAndThePass) {
    // Never dereferenced: the fake only records which window it was handed.
    const HWND someWindow = reinterpret_cast<HWND>(0x1234);
    struct Case {
        const char* name;
        bool withBlock;
        HWND dialog;
        bool withActions;
        bool passResult;
        DWORD exitCode;
        bool installs;
    };
    const Case cases[] = {
        {"pass ran to its end", true, someWindow, true, true, 0, true},
        {"pass stopped", true, someWindow, true, false, static_cast<DWORD>(-1), true},
        {"no start block", false, someWindow, true, true, 1, false},
        {"no window", true, nullptr, true, true, 1, false},
        {"no pass", true, someWindow, false, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingActions actions;
        actions.result = c.passResult;
        // The block lives on this loop's stack; the wait below keeps it alive until the thread has
        // returned.
        WorkerParam param {c.dialog, c.withActions ? &actions : nullptr};
        // On a thread of its own, as the dialog starts it.
        const HANDLE thread = CreateThread(nullptr, 0, WorkerThreadProc, c.withBlock ? &param : nullptr, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        // Until the thread ends, GetExitCodeThread would report STILL_ACTIVE instead of the
        // worker's code.
        WaitForSingleObject(thread, INFINITE);
        DWORD exitCode = 0;
        GetExitCodeThread(thread, &exitCode);
        CloseHandle(thread);
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(actions.installedFor, c.installs ? someWindow : nullptr);
    }
}

}  // namespace
}  // namespace lexsetup
