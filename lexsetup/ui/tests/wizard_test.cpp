/*
 * Drives the Wizard through its pages and worker reports with a FakeWizardWindow and a
 * FakeInstaller, and checks the recorded control states, message boxes, log lines, progress calls
 * and exit codes. Each case builds a fresh WizardRig, so no state carries over between cases.
 * Drive reaches a page the way a user would: it sets the installer's answers, calls
 * ChooseFirstPage, and then presses Next and sends the start and end reports as the route needs.
 * Expected texts are written as escaped UTF-16 units and compared with SameUnits, which names the
 * first unit that differs.
 */
#include "ui/tests/fake_wizard_window.h"
#include "ui/wizard.h"
#include "ui/worker_messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lexsetup {
namespace {

using testing::FakeInstaller;
using testing::FakeWizardWindow;

// The texts as the user must see them, written unit by unit so that they do
// not share a typing slip with the program's own literals.
const std::u16string kNext = u"\u4E0B\u4E00\u6B65(&N)>";
// kCancel and kFinish are both captions of the Close button: the first on the Welcome and Running
// pages, the second on Finished.
const std::u16string kCancel = u"\u53D6\u6D88(&C)";
const std::u16string kFinish = u"\u5B8C\u6210(&C)";
// kClose is that same button's caption on the HostMissing and UpToDate pages.
const std::u16string kClose = u"\u5173\u95ED";
const std::u16string kDownload = u"\u4E0B\u8F7D Orbis Wordhaven2.0 ";
const std::u16string kLaunch = u"\u7ACB\u5373\u542F\u52A8Orbis Wordhaven\u5E76\u5E94\u7528\u8BE5\u8BCD\u5178(&R)";
const std::u16string kWelcomeBefore = u"\u8BCD\u5178\u5B89\u88C5\u5411\u5BFC\u5C06\u5E2E\u52A9\u60A8";
const std::u16string kWelcomeAfter =
    u"\u672C\u5730\u8BCD\u5178\u6570\u636E\u3002\r\n\r\n\u70B9\u51FB\u201C\u4E0B\u4E00\u6B65\u201D\u7EE7\u7EED\u5B89"
    u"\u88C5\u8FC7\u7A0B\uFF0C\u70B9\u51FB\u201C\u53D6\u6D88\u201D\u9000\u51FA\u8BCD\u5178\u5B89\u88C5\u5411\u5BFC"
    u"\u3002";
// kUpToDate and kHostMissing are the whole page texts of the UpToDate and HostMissing pages;
// neither takes an argument.
const std::u16string kUpToDate =
    u"\u60A8\u672C\u5730\u5B89\u88C5\u7684\u8BCD\u5178\u6570\u636E\u7248\u672C\u9AD8\u4E8E\u672C\u6B21\u5B89\u88C5"
    u"\u5411\u5BFC\u63D0\u4F9B\u7684\u8BCD\u5178\uFF0C\u60A8\u65E0\u9700\u5B89\u88C5\u672C\u5B89\u88C5\u5411\u5BFC"
    u"\u63D0\u4F9B\u7684\u8BCD\u5178\u3002";
const std::u16string kHostMissing =
    u"\u672A\u68C0\u6D4B\u5230Orbis Wordhaven2.0\u5B89\u88C5\u4FE1\u606F\uFF0C\u6216\u60A8\u7684Orbis "
    u"Wordhaven2.0\u5B89\u88C5\u73AF\u5883\u5E76\u4E0D\u5B8C\u6574\u3002\u5EFA\u8BAE\u60A8\u91CD\u65B0\u5B89\u88C5"
    u"Orbis Wordhaven2.0\u540E\u518D\u8FD0\u884C\u672C\u5B89\u88C5\u5411\u5BFC\u3002";
const std::u16string kDescription = u"\u5B89\u88C5\u300AA\u300B\u5347\u7EA7\u300AB\u300B";  // 安装《A》升级《B》

// The Welcome page text is the pending description set between two fixed parts, with nothing added
// or escaped.
std::u16string WelcomeText(const std::u16string& description) { return kWelcomeBefore + description + kWelcomeAfter; }

// Names the first differing unit, so that a wrong text says where it goes wrong.
::testing::AssertionResult SameUnits(const std::u16string& actual, const std::u16string& expected) {
    // Runs to the longer length so that a missing or extra tail also fails; -1 marks a unit past
    // the end, which no char16_t can equal. For "ab" against "abc" the report names unit 2.
    for (size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const int a = i < actual.size() ? actual[i] : -1;
        const int e = i < expected.size() ? expected[i] : -1;
        if (a != e) {
            return ::testing::AssertionFailure() << "unit " << i << ": got " << std::hex << a << ", expected " << e
                                                 << " (lengths " << std::dec << actual.size() << " and "
                                                 << expected.size() << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// A wizard with its test doubles.
struct WizardRig {
    // Declared before wizard, so both doubles are constructed first: members are initialized in
    // declaration order, and wizard is built from them.
    FakeWizardWindow window;
    FakeInstaller installer;
    Wizard wizard {window, installer};

    // The cases pass 0 for a button press and kSetFocus for a button getting focus.
    void Command(int id, int notification = 0) { wizard.OnCommand(id, notification); }
    // Hands one worker report straight to the wizard and returns its answer: 1 where the tests
    // expect the report handled, 0 where not.
    intptr_t Report(uint32_t message, const char16_t* text = nullptr, intptr_t action = 0) {
        return wizard.OnWorkerMessage(message, text, action);
    }
};

// The ways to reach each page.
enum class Route { HostMissing, UpToDate, Welcome, WelcomeSingle, Running, RunningSingle, Finished, FinishedSingle };

// Routes build on each other: Running presses Next on the Welcome page, and Finished then sends
// the start and end reports, so each later page is reached through the earlier ones.
void Drive(WizardRig& rig, Route route) {
    const bool single = route == Route::WelcomeSingle || route == Route::RunningSingle || route == Route::FinishedSingle;
    rig.installer.hostInstalled = route != Route::HostMissing;
    // A count of 0 leads to UpToDate, 1 to the single-entry layout and 2 to the list layout; the
    // description is reset so that the Welcome text is known.
    rig.installer.pendingEntries = route == Route::UpToDate ? 0 : single ? 1 : 2;
    rig.installer.pendingDescription = kDescription;
    rig.wizard.ChooseFirstPage();
    if (route == Route::Running || route == Route::RunningSingle || route == Route::Finished ||
        route == Route::FinishedSingle) {
        rig.Command(ControlNext);
    }
    if (route == Route::Finished || route == Route::FinishedSingle) {
        rig.Report(WM_INSTALL_START);
        rig.Report(WM_INSTALL_FINISHED);
    }
}

// What one control must look like; a text of nullopt is not looked at.
struct Look {
    bool visible;
    bool enabled;
    std::optional<std::u16string> text = std::nullopt;
};

// One row per route: the state reached, the net page-text growth and the close-command flag, then
// the expected Look of each of the seven controls.
struct PageCase {
    const char* name;
    Route route;
    WizardState state;
    // Net pixels from ResizeTipInfo: the first pages leave 30, and Running and Finished come back
    // to 0, a shrink of 30 from Welcome.
    int tipGrowth;
    // Only the Running page turns the window's close command off.
    bool closeCommandEnabled;
    Look tipInfo, logList, progress, launchCheck, next, download, close;
};

// The single-entry rows differ from their list rows only where the page text and the log list
// trade places: with one entry the text stays visible on Running and Finished, and the list stays
// hidden.
TEST(WizardPages, EachPageSetsEveryControl) {
    const std::u16string welcome = WelcomeText(kDescription);
    // While Running, Next and the Close button stay visible but disabled; Download is shown only
    // on the HostMissing page.
    const PageCase cases[] = {
        {"HostMissing", Route::HostMissing, HostMissing, 30, true,
         {true, true, kHostMissing}, {false, true}, {false, true}, {false, true},
         {false, true}, {true, true, kDownload}, {true, true, kClose}},
        {"UpToDate", Route::UpToDate, UpToDate, 30, true,
         {true, true, kUpToDate}, {false, true}, {false, true}, {false, true},
         {false, true}, {false, true}, {true, true, kClose}},
        {"Welcome", Route::Welcome, Welcome, 30, true,
         {true, true, welcome}, {false, true}, {false, true}, {false, true},
         {true, true, kNext}, {false, true}, {true, true, kCancel}},
        {"Welcome, one entry", Route::WelcomeSingle, Welcome, 30, true,
         {true, true, welcome}, {false, true}, {false, true}, {false, true},
         {true, true, kNext}, {false, true}, {true, true, kCancel}},
        {"Running", Route::Running, Running, 0, false,
         {false, true, welcome}, {true, true}, {true, true}, {false, true},
         {true, false, kNext}, {false, true}, {true, false, kCancel}},
        {"Running, one entry", Route::RunningSingle, Running, 0, false,
         {true, true, welcome}, {false, true}, {true, true}, {false, true},
         {true, false, kNext}, {false, true}, {true, false, kCancel}},
        {"Finished", Route::Finished, Finished, 0, true,
         {false, true}, {true, true}, {false, true}, {true, true, kLaunch},
         {false, true}, {false, true}, {true, true, kFinish}},
        {"Finished, one entry", Route::FinishedSingle, Finished, 0, true,
         {true, true}, {false, true}, {false, true}, {true, true, kLaunch},
         {false, true}, {false, true}, {true, true, kFinish}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        WizardRig rig;
        Drive(rig, c.route);
        EXPECT_EQ(rig.wizard.State(), c.state);
        EXPECT_EQ(rig.window.tipGrowth, c.tipGrowth);
        EXPECT_EQ(rig.window.closeCommandEnabled, c.closeCommandEnabled);
        // No page reached here ends the wizard.
        EXPECT_FALSE(rig.window.exitCode.has_value());
        // Pairs each control id with its expected Look, so one loop checks all seven.
        const std::pair<WizardControl, const Look*> looks[] = {
            {ControlTipInfo, &c.tipInfo}, {ControlLog, &c.logList},
            {ControlProgress, &c.progress}, {ControlLaunch, &c.launchCheck},
            {ControlNext, &c.next}, {ControlDownload, &c.download},
            {ControlClose, &c.close},
        };
        for (const auto& [id, look] : looks) {
            SCOPED_TRACE(id);
            const testing::ControlState& control = rig.window.Control(id);
            EXPECT_EQ(control.visible, look->visible);
            EXPECT_EQ(control.enabled, look->enabled);
            if (look->text) {
                EXPECT_TRUE(SameUnits(control.text, *look->text));
            }
        }
        // Only Finished ticks the launch check box and moves the focus.
        if (c.state == Finished) {
            EXPECT_TRUE(rig.window.Control(ControlLaunch).checked);
            EXPECT_EQ(rig.window.focus, ControlClose);  // the keyboard works again
        } else {
            EXPECT_FALSE(rig.window.focus.has_value());  // the dialog manager's own choice
        }
    }
}

// The host is looked at before the count: without it the page is HostMissing even for a count of
// -1, which otherwise ends the wizard. A count of 1 gives the single-entry layout, 0 gives
// UpToDate.
TEST(WizardPages, FirstPageFollowsTheHostAndTheCount) {
    struct Case {
        bool hostInstalled;
        int pending;
        WizardState state;
        bool singleEntry;
    };
    const Case cases[] = {
        {false, 3, HostMissing, false}, {false, -1, HostMissing, false},  // the packages are not looked at
        {true, 0, UpToDate, false},     {true, 1, Welcome, true},
        {true, 2, Welcome, false},      {true, 40, Welcome, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        WizardRig rig;
        rig.installer.hostInstalled = c.hostInstalled;
        rig.installer.pendingEntries = c.pending;
        rig.wizard.ChooseFirstPage();
        EXPECT_EQ(rig.wizard.State(), c.state);
        EXPECT_EQ(rig.wizard.IsSingleEntry(), c.singleEntry);
        // None of these rows shows a message box or exits.
        EXPECT_TRUE(rig.window.messageBoxes.empty());
        EXPECT_FALSE(rig.window.exitCode.has_value());
    }
}

// A count of -1 from an installed host means the packages could not be prepared: one box is shown
// and the wizard closes with ExitCancelled before any page is set up, so the state stays Initial.
TEST(WizardPages, PackagesThatCannotBePreparedEndTheWizardWithTwo) {
    WizardRig rig;
    rig.installer.pendingEntries = -1;
    rig.wizard.ChooseFirstPage();
    ASSERT_EQ(rig.window.messageBoxes.size(), 1u);
    EXPECT_TRUE(SameUnits(rig.window.messageBoxes[0].text, u"fail"));
    EXPECT_FALSE(rig.window.messageBoxes[0].caption.has_value());  // the system's own caption
    EXPECT_EQ(rig.window.exitCode, ExitCancelled);
    EXPECT_EQ(rig.window.closeCalls, 1);
    EXPECT_EQ(rig.wizard.State(), Initial);
    EXPECT_EQ(rig.window.tipGrowth, 0);  // no page was set up
}

// Another installer holds the machine's installation lock: the wizard says
// so and looks again on Retry; Cancel ends it with 2 before anything is
// prepared. Without a host there is nothing to install and no lock to take.
TEST(WizardPages, AnotherInstallerAtWorkIsWaitedFor) {
    struct Case {
        const char* what;
        bool hostInstalled;
        int refusals;
        std::vector<bool> answers;
        size_t boxes;
        std::optional<int> exitCode;
        WizardState state;
    };
    // Trace of "given up": refused, box, Retry; refused, box, Cancel. That gives two boxes, two
    // lock attempts and ExitCancelled, and the third refusal is never reached. With "free after
    // two retries", the third attempt takes the lock.
    const Case cases[] = {
        {"lock free", true, 0, {}, 0, std::nullopt, Welcome},
        {"free after two retries", true, 2, {true, true}, 2, std::nullopt, Welcome},
        {"given up", true, 3, {true, false}, 2, ExitCancelled, Initial},
        {"host missing", false, 3, {}, 0, std::nullopt, HostMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WizardRig rig;
        rig.installer.hostInstalled = c.hostInstalled;
        rig.installer.lockRefusals = c.refusals;
        // Answers are used in order, and running out counts as Cancel, so the lock-free and
        // host-missing rows need none.
        rig.window.retryAnswers = c.answers;
        rig.wizard.ChooseFirstPage();
        ASSERT_EQ(rig.window.messageBoxes.size(), c.boxes);
        for (const testing::MessageBoxShown& box : rig.window.messageBoxes) {
            EXPECT_TRUE(SameUnits(box.text, u"另一个词典安装向导正在运行。请等它结束后点击“重试”，或点击“取消”退出。"));
            EXPECT_EQ(box.caption, std::u16string(u"Wordhaven本地词典包安装向导"));
        }
        EXPECT_EQ(rig.window.exitCode, c.exitCode);
        EXPECT_EQ(rig.wizard.State(), c.state);
        // The pending entries are counted only when the page becomes Welcome; a cancelled wait or
        // a missing host never counts them.
        EXPECT_EQ(rig.installer.countRequests, c.state == Welcome ? 1 : 0);
        // One look per box, and one more that took the lock.
        const size_t looks = !c.hostInstalled ? 0 : c.exitCode ? c.boxes : c.boxes + 1;
        EXPECT_EQ(static_cast<size_t>(rig.installer.lockAttempts), looks);
    }
}

// The second description has empty brackets and the third holds a %s of its own; each must appear
// unchanged, since the description goes in as an argument and is never read as a format.
TEST(WizardPages, WelcomeTextEmbedsThePendingList) {
    for (const std::u16string& description : {kDescription, std::u16string(u"\u5B89\u88C5\u300A\u300B"),
                                              std::u16string(u"\u5347\u7EA7\u300A100%s\u300B")}) {
        WizardRig rig;
        rig.installer.pendingDescription = description;
        rig.wizard.ChooseFirstPage();
        EXPECT_TRUE(SameUnits(rig.window.Control(ControlTipInfo).text, WelcomeText(description)));
    }
}

// One command sent on one page, and what must follow: the exit code, or none when the wizard
// stays, plus the download and launch counts.
struct CommandCase {
    const char* name;
    Route route;
    bool launchTicked;  // on the Finished page
    int id;
    int notification;
    std::optional<int> exitCode;
    WizardState state;  // afterwards, when the wizard stays
    int downloads;
    int launches;
};

// Every command on Running is ignored, so the pass cannot be left or restarted midway. Elsewhere
// Escape gives ExitCancelled while Enter and the Close button give ExitDone, and a focus
// notification does nothing. A hidden Download still closes with ExitDone on Welcome and Finished,
// but a hidden Next on UpToDate does nothing.
TEST(WizardCommands, EachPageAnswersItsCommands) {
    // The id the dialog sends for Enter, the id for Escape, and the notification for a button
    // getting focus, as the case names use them.
    constexpr int kOk = 1, kCancelId = 2, kSetFocus = 6;
    // On Finished only the Close button launches the host, and only with the box ticked; Enter
    // closes without launching even when it is ticked.
    const CommandCase cases[] = {
        {"Welcome: Escape", Route::Welcome, true, kCancelId, 0, ExitCancelled, Welcome, 0, 0},
        {"Welcome: Enter", Route::Welcome, true, kOk, 0, ExitDone, Welcome, 0, 0},
        {"Welcome: Cancel button", Route::Welcome, true, ControlClose, 0, ExitDone, Welcome, 0, 0},
        {"Welcome: Cancel gets focus", Route::Welcome, true, ControlClose, kSetFocus, {}, Welcome, 0, 0},
        {"Welcome: Next", Route::Welcome, true, ControlNext, 0, {}, Running, 0, 0},
        {"Welcome: Next gets focus", Route::Welcome, true, ControlNext, kSetFocus, {}, Welcome, 0, 0},
        {"Welcome: hidden download", Route::Welcome, true, ControlDownload, 0, ExitDone, Welcome, 0, 0},
        {"UpToDate: Close", Route::UpToDate, true, ControlClose, 0, ExitDone, UpToDate, 0, 0},
        {"UpToDate: Escape", Route::UpToDate, true, kCancelId, 0, ExitCancelled, UpToDate, 0, 0},
        {"UpToDate: hidden Next", Route::UpToDate, true, ControlNext, 0, {}, UpToDate, 0, 0},
        {"HostMissing: download", Route::HostMissing, true, ControlDownload, 0, ExitDone, HostMissing, 1, 0},
        {"HostMissing: close box", Route::HostMissing, true, kCancelId, 0, ExitCancelled, HostMissing, 0, 0},
        {"HostMissing: Close", Route::HostMissing, true, ControlClose, 0, ExitDone, HostMissing, 0, 0},
        {"HostMissing: Enter", Route::HostMissing, true, kOk, 0, ExitDone, HostMissing, 0, 0},
        {"Running: Escape", Route::Running, true, kCancelId, 0, {}, Running, 0, 0},
        {"Running: Enter", Route::Running, true, kOk, 0, {}, Running, 0, 0},
        {"Running: Cancel button", Route::Running, true, ControlClose, 0, {}, Running, 0, 0},
        {"Running: download", Route::Running, true, ControlDownload, 0, {}, Running, 0, 0},
        {"Running: Next again", Route::Running, true, ControlNext, 0, {}, Running, 0, 0},
        {"Finished: Finish, ticked", Route::Finished, true, ControlClose, 0, ExitDone, Finished, 0, 1},
        {"Finished: Finish, cleared", Route::Finished, false, ControlClose, 0, ExitDone, Finished, 0, 0},
        {"Finished: Enter on the box", Route::Finished, true, kOk, 0, ExitDone, Finished, 0, 0},
        {"Finished: Escape", Route::Finished, true, kCancelId, 0, ExitCancelled, Finished, 0, 0},
        {"Finished: hidden download", Route::Finished, true, ControlDownload, 0, ExitDone, Finished, 0, 0},
        {"Finished: the list box", Route::Finished, true, ControlLog, 0, {}, Finished, 0, 0},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        WizardRig rig;
        Drive(rig, c.route);
        // Drive leaves the launch box ticked on Finished; this sets it per case and clears it on
        // every other route.
        rig.window.Control(ControlLaunch).checked = c.launchTicked && c.route == Route::Finished;
        // On the Running route Drive has already started one pass, so only passes started by this
        // command are counted.
        const int workersBefore = rig.installer.workersStarted;
        rig.Command(c.id, c.notification);
        EXPECT_EQ(rig.window.exitCode, c.exitCode);
        // Close is called once exactly when an exit is expected, and never twice.
        EXPECT_EQ(rig.window.closeCalls, c.exitCode ? 1 : 0);
        EXPECT_EQ(rig.wizard.State(), c.state);
        EXPECT_EQ(rig.installer.downloadPagesOpened, c.downloads);
        EXPECT_EQ(rig.installer.launches, c.launches);
        // The window is hidden exactly while the host is started.
        EXPECT_EQ(rig.window.hidden, c.launches == 1);
        // Only Next on Welcome starts a pass; Next again on Running starts none.
        EXPECT_EQ(rig.installer.workersStarted - workersBefore, c.state == Running && c.route != Route::Running ? 1 : 0);
    }
}

// One entry report, the result the wizard must return, and the line it must produce, or none when
// the action is not one the wizard words.
struct LineCase {
    uint32_t message;
    intptr_t action;
    const char16_t* name;
    intptr_t result;
    std::optional<std::u16string> line;
};

// Actions 1 and 2 give different wordings; 0, 3 and -1 are answered with 0 and change nothing.
// Each row runs in both layouts: the list gets the line as a log entry, while one entry shows it
// as the page text instead.
TEST(WizardProgress, EntryReportsBecomeLines) {
    const LineCase cases[] = {
        {WM_ENTRY_STARTED, 1, u"Oxford", 1,
         u"\u6B63\u5728\u4E3A\u60A8\u5B89\u88C5\u300AOxford\u300B\uFF0C\u8BF7\u7A0D\u5019 ..."},
        {WM_ENTRY_STARTED, 2, u"Oxford", 1,
         u"\u6B63\u5728\u5347\u7EA7\u60A8\u672C\u5730\u7684\u300AOxford\u300B\uFF0C\u8BF7\u7A0D\u5019 ..."},
        {WM_ENTRY_SUCCEEDED, 1, u"\u725B\u6D25", 1, u"\u5DF2\u4E3A\u60A8\u6210\u529F\u5B89\u88C5\u300A\u725B\u6D25\u300B\u3002"},
        {WM_ENTRY_SUCCEEDED, 2, u"Oxford", 1,
         u"\u5DF2\u4E3A\u60A8\u6210\u529F\u5347\u7EA7\u300AOxford\u300B\u5230\u6700\u65B0\u7684\u7248\u672C\u3002"},
        {WM_ENTRY_FAILED, 1, u"Oxford", 1, u"\u5B89\u88C5\u300AOxford\u300B\u5931\u8D25!"},
        {WM_ENTRY_FAILED, 2, u"Oxford", 1, u"\u5347\u7EA7\u300AOxford\u300B\u5931\u8D25!"},
        {WM_ENTRY_FAILED, 1, u"", 1, u"\u5B89\u88C5\u300A\u300B\u5931\u8D25!"},              // empty name, empty brackets
        {WM_ENTRY_FAILED, 2, u"50%s%d", 1, u"\u5347\u7EA7\u300A50%s%d\u300B\u5931\u8D25!"},  // a name is no form
        {WM_ENTRY_STARTED, 0, u"Oxford", 0, {}},
        {WM_ENTRY_SUCCEEDED, 3, u"Oxford", 0, {}},
        {WM_ENTRY_FAILED, -1, u"Oxford", 0, {}},
    };
    for (const bool single : {false, true}) {
        for (const LineCase& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.message) + " action " + std::to_string(c.action) +
                         (single ? " single" : " list"));
            WizardRig rig;
            Drive(rig, single ? Route::RunningSingle : Route::Running);
            // Copied before the report, so that an unchanged page text can be checked after it.
            const std::u16string pageText = rig.window.Control(ControlTipInfo).text;
            EXPECT_EQ(rig.Report(c.message, c.name, c.action), c.result);
            const std::u16string& shownText = rig.window.Control(ControlTipInfo).text;
            if (!c.line) {
                EXPECT_TRUE(rig.window.logLines.empty());
                EXPECT_EQ(shownText, pageText);
            } else if (single) {
                // With one entry the line replaces the page text, and the hidden list gets
                // nothing.
                EXPECT_TRUE(rig.window.logLines.empty());
                EXPECT_TRUE(SameUnits(shownText, *c.line));
            } else {
                ASSERT_EQ(rig.window.logLines.size(), 1u);
                EXPECT_TRUE(SameUnits(rig.window.logLines[0], *c.line));
                EXPECT_EQ(shownText, pageText);
            }
            EXPECT_EQ(rig.wizard.State(), Running);
        }
    }
}

// Entry A succeeds and entry B fails, with one block report between. The block adds no line, so
// the list gets four lines in arrival order, and one entry shows only the last.
TEST(WizardProgress, ListCollectsLinesInArrivalOrderAndOneEntryKeepsTheLast) {
    for (const bool single : {false, true}) {
        WizardRig rig;
        Drive(rig, single ? Route::RunningSingle : Route::Running);
        rig.Report(WM_INSTALL_START);
        rig.Report(WM_ENTRY_STARTED, u"A", 1);
        rig.Report(WM_ENTRY_BLOCK);
        rig.Report(WM_ENTRY_SUCCEEDED, u"A", 1);
        rig.Report(WM_ENTRY_STARTED, u"B", 2);
        rig.Report(WM_ENTRY_FAILED, u"B", 2);
        rig.Report(WM_INSTALL_FINISHED);
        const std::u16string last = u"\u5347\u7EA7\u300AB\u300B\u5931\u8D25!";
        if (single) {
            EXPECT_TRUE(rig.window.logLines.empty());
            EXPECT_TRUE(SameUnits(rig.window.Control(ControlTipInfo).text, last));
        } else {
            ASSERT_EQ(rig.window.logLines.size(), 4u);
            // Prefixes of 2, 3 and 4 units suffice here, because each full wording is checked in
            // EntryReportsBecomeLines.
            EXPECT_EQ(rig.window.logLines[0].substr(0, 2), u"\u6B63\u5728");
            EXPECT_EQ(rig.window.logLines[1].substr(0, 3), u"\u5DF2\u4E3A\u60A8");
            EXPECT_EQ(rig.window.logLines[2].substr(0, 4), u"\u6B63\u5728\u5347\u7EA7");
            EXPECT_TRUE(SameUnits(rig.window.logLines[3], last));
        }
        // A failure changes nothing of the ending: the Finished page, box ticked.
        EXPECT_EQ(rig.wizard.State(), Finished);
        EXPECT_TRUE(rig.window.Control(ControlLaunch).checked);
    }
}

// The report's text is the package path. The line quotes it and is both logged and shown in a
// message box with its own caption, in either layout.
TEST(WizardProgress, UnreadablePackageGoesToTheListAndAMessageBox) {
    // A path with non-ASCII units, which must come through unchanged.
    const char16_t* path = u"C:\\setup\\\u8BCD\u5178.dir";
    const std::u16string line = u"\u201C" + std::u16string(path) +
                                u"\u201D \u89E3\u538B\u7F29\u5931\u8D25\uFF0C\u8BF7\u786E\u8BA4\u60A8\u4ECE\u5B98"
                                u"\u65B9\u7F51\u7AD9\u4E0B\u8F7D\u672C\u8BCD\u5178\u5B89\u88C5\u5305!";
    for (const bool single : {false, true}) {
        WizardRig rig;
        Drive(rig, single ? Route::RunningSingle : Route::Running);
        const std::u16string pageText = rig.window.Control(ControlTipInfo).text;
        EXPECT_EQ(rig.Report(WM_PACKAGE_UNREADABLE, path), 1);
        // Into the list box also when it is hidden; the page text stays.
        ASSERT_EQ(rig.window.logLines.size(), 1u);
        EXPECT_TRUE(SameUnits(rig.window.logLines[0], line));
        EXPECT_EQ(rig.window.Control(ControlTipInfo).text, pageText);
        EXPECT_EQ(rig.window.Control(ControlLog).visible, !single);
        ASSERT_EQ(rig.window.messageBoxes.size(), 1u);
        EXPECT_TRUE(SameUnits(rig.window.messageBoxes[0].text, line));
        ASSERT_TRUE(rig.window.messageBoxes[0].caption.has_value());
        EXPECT_TRUE(SameUnits(*rig.window.messageBoxes[0].caption, u"\u9519\u8BEF"));
        EXPECT_EQ(rig.wizard.State(), Running);
    }
}

// The range gets only the low 16 bits of the total: 70000 is 65536 + 4464, so the upper bound is
// 4464, 65536 wraps to 0 and 0x7FFFFFFF gives 0xFFFF. Positions are not cut that way, and the end
// position is the full total.
TEST(WizardProgress, BarRangeIsTheLow16BitsOfTheTotal) {
    struct Case {
        int totalBlocks;
        uint16_t upper;
    };
    const Case cases[] = {{0, 0}, {5, 5}, {65535, 65535}, {65536, 0}, {70000, 4464}, {0x7FFFFFFF, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.totalBlocks);
        WizardRig rig;
        rig.installer.totalBlocks = c.totalBlocks;
        Drive(rig, Route::Running);
        ASSERT_TRUE(rig.window.progressUpper.has_value());
        EXPECT_EQ(*rig.window.progressUpper, c.upper);
        EXPECT_EQ(rig.installer.workersStarted, 1);  // started after the range was set
        EXPECT_EQ(rig.Report(WM_INSTALL_START), 1);
        // Each block report moves the bar one step and is answered with 1.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(rig.Report(WM_ENTRY_BLOCK), 1);
        EXPECT_EQ(rig.window.progressAdvances, 3);
        EXPECT_EQ(rig.Report(WM_INSTALL_FINISHED), 1);
        // Start at 0, end at the full total: the bar itself clamps it.
        EXPECT_EQ(rig.window.progressPositions, (std::vector<int> {0, c.totalBlocks}));
    }
}

// Values just outside the wizard's messages, one below WM_INSTALL_START and one above
// WM_PACKAGE_UNREADABLE, are answered with 0 and leave the window and the state untouched.
TEST(WizardProgress, OtherMessagesAreNotTheWizards) {
    WizardRig rig;
    Drive(rig, Route::Running);
    EXPECT_EQ(rig.Report(WM_INSTALL_START - 1, u"x", 1), 0);
    EXPECT_EQ(rig.Report(WM_PACKAGE_UNREADABLE + 1, u"x", 1), 0);
    EXPECT_TRUE(rig.window.logLines.empty());
    EXPECT_TRUE(rig.window.progressPositions.empty());
    EXPECT_EQ(rig.wizard.State(), Running);
}

}  // namespace
}  // namespace lexsetup
