/*
 * Tests text formatting, window centring, the per-thread loop registry and CMessageLoop. The loop
 * tests run a message-only window whose procedure records every message from WM_APP upward in
 * g_dispatched and quits on kQuitNow, using its wParam as the exit code. A filter swallows
 * kConsumed, and an idle handler posts one message per idle call, so each message arrives only
 * after the queue has run dry.
 */
#include "framework/app_module.h"
#include "framework/message_loop.h"
#include "framework/text_format.h"
#include "framework/window_centring.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace lexsetup {
namespace {

TEST(FormatText, FillsEachFormInTurn) {
    struct Case {
        std::u16string format;
        std::vector<std::u16string> arguments;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"安装《%s》失败!", {u"Oxford"}, u"安装《Oxford》失败!"},
        {u"《%s》", {u""}, u"《》"},
        {u"%s and %s", {u"a", u"b"}, u"a and b"},
        {u"%s%s", {u"a"}, u"a"},               // no argument left: nothing
        {u"100%% %s", {u"x"}, u"100% x"},
        {u"%d %", {u"x"}, u"%d %"},              // other forms stay as they are
        {u"%s", {u"%s%d%%"}, u"%s%d%%"},         // an argument is not a form
        {u"no forms", {u"x"}, u"no forms"},
    };
    for (const Case& c : cases) {
        std::u16string text;
        // FormatText is given its arguments as a braced list, so the switch expands one or two of
        // them. Every case in the table has one or two.
        switch (c.arguments.size()) {
        case 1: text = FormatText(c.format, {c.arguments[0]}); break;
        case 2: text = FormatText(c.format, {c.arguments[0], c.arguments[1]}); break;
        }
        EXPECT_EQ(text, c.expected) << std::string(c.format.begin(), c.format.end());
    }
}

TEST(CentredPosition, CentresAndKeepsInsideTheArea) {
    struct Case {
        RECT window, reference, area;
        POINT expected;
    };
    const RECT area = {0, 0, 1000, 700};
    // For example, a 200 by 100 window in the 1000 by 700 area gives x = (1000-200)/2 = 400 and y
    // = (700-100)/2 = 300. A width of 201 gives 399.5, which becomes 399. With the reference
    // centred at (1000, 700), x = 900 is pulled back to 1000-200 = 800.
    const Case cases[] = {
        {{0, 0, 200, 100}, area, area, {400, 300}},
        {{50, 60, 250, 160}, area, area, {400, 300}},                          // the start position does not matter
        {{0, 0, 201, 101}, area, area, {399, 299}},                            // odd sizes round towards the top-left
        {{0, 0, 200, 100}, {900, 650, 1100, 750}, area, {800, 600}},           // pushed back from the right and bottom
        {{0, 0, 200, 100}, {-300, -200, -100, -100}, area, {0, 0}},            // pushed back from the left and top
        {{0, 0, 1200, 800}, area, area, {0, 0}},                               // larger than the area: its top-left
        {{0, 0, 200, 100}, area, {100, 50, 1100, 750}, {400, 300}},           // an area not at the origin
        {{0, 0, 200, 100}, {100, 50, 1100, 750}, {100, 50, 1100, 750}, {500, 350}},
    };
    for (const Case& c : cases) {
        const POINT position = CentredPosition(c.window, c.reference, c.area);
        EXPECT_EQ(position.x, c.expected.x) << c.reference.left << "," << c.reference.top;
        EXPECT_EQ(position.y, c.expected.y) << c.reference.left << "," << c.reference.top;
    }
}

TEST(AppModule, KeepsOneLoopPerThread) {
    CAppModule module;
    module.Init(GetModuleHandleW(nullptr));
    EXPECT_EQ(module.GetResourceInstance(), GetModuleHandleW(nullptr));
    CMessageLoop mine, other, second;
    EXPECT_EQ(module.GetMessageLoop(), nullptr);
    ASSERT_TRUE(module.AddMessageLoop(&mine));
    EXPECT_FALSE(module.AddMessageLoop(&second));  // the first one stays
    DWORD otherThread = 0;
    // The other thread registers its own loop. join() makes sure the registration has finished
    // before the main thread checks it.
    std::thread([&] {
        otherThread = GetCurrentThreadId();
        EXPECT_EQ(module.GetMessageLoop(), nullptr);
        EXPECT_TRUE(module.AddMessageLoop(&other));
    }).join();
    EXPECT_EQ(module.GetMessageLoop(), &mine);
    EXPECT_EQ(module.GetMessageLoop(otherThread), &other);
    EXPECT_TRUE(module.RemoveMessageLoop());
    EXPECT_FALSE(module.RemoveMessageLoop());
    EXPECT_EQ(module.GetMessageLoop(), nullptr);
    EXPECT_EQ(module.GetMessageLoop(otherThread), &other);
    // Term clears the loops of every thread, not just the calling one.
    module.Term();
    EXPECT_EQ(module.GetMessageLoop(otherThread), nullptr);
}

// These message numbers lie at WM_APP and above, the only range RecordingProc records.
constexpr UINT kConsumed = WM_APP + 1;
constexpr UINT kPassed = WM_APP + 2;
constexpr UINT kQuitNow = WM_APP + 3;

// Records what reaches the window procedure of a message-only window.
std::vector<UINT> g_dispatched;
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_APP) {
        g_dispatched.push_back(message);
        // The wParam becomes the exit code of WM_QUIT, and Run returns that code.
        if (message == kQuitNow) PostQuitMessage(static_cast<int>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

struct ConsumingFilter : CMessageFilter {
    std::vector<UINT> seen;
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message >= WM_APP) seen.push_back(msg->message);
        // Returning TRUE keeps the message from being dispatched, so kConsumed never reaches
        // RecordingProc.
        return msg->message == kConsumed;
    }
};

// Posts the next message from the list at each idle call, so the loop
// alternates between going idle and fetching.
struct PostingIdleHandler : CIdleHandler {
    HWND window = nullptr;
    std::vector<UINT> toPost;
    int calls = 0;
    BOOL OnIdle() override {
        // Each message is posted with wParam 7, so the posted kQuitNow makes Run return 7.
        if (static_cast<size_t>(calls) < toPost.size()) PostMessageW(window, toPost[calls], 7, 0);
        ++calls;
        // Returning FALSE ends the idle phase; the next message that starts a new phase brings the
        // next idle call.
        return FALSE;
    }
};

class MessageOnlyWindow {
public:
    MessageOnlyWindow() {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"lexsetup-framework-test";
        // The second test registers the same class name again, which fails while the first class
        // is still registered. CreateWindowExW then uses the class that is already there.
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   windowClass.hInstance, nullptr);
    }
    ~MessageOnlyWindow() { DestroyWindow(m_window); }
    HWND Handle() const { return m_window; }

private:
    HWND m_window = nullptr;
};

TEST(MessageLoop, FiltersBeforeDispatchAndIdlesWhenTheQueueIsEmpty) {
    MessageOnlyWindow window;
    ASSERT_NE(window.Handle(), nullptr);
    g_dispatched.clear();
    CMessageLoop loop;
    ConsumingFilter filter;
    PostingIdleHandler idle;
    idle.window = window.Handle();
    idle.toPost = {kPassed, kConsumed, kPassed, kQuitNow};
    loop.AddMessageFilter(&filter);
    loop.AddMessageFilter(&filter);  // held once: offered once per message
    loop.AddIdleHandler(&idle);

    // After kQuitNow is dispatched, WM_QUIT is already waiting, so PeekMessageW finds it and no
    // fifth idle call happens.
    EXPECT_EQ(loop.Run(), 7);  // the quit message's wParam

    EXPECT_EQ(filter.seen, (std::vector<UINT> {kPassed, kConsumed, kPassed, kQuitNow}));
    EXPECT_EQ(g_dispatched, (std::vector<UINT> {kPassed, kPassed, kQuitNow}));  // the consumed one is not dispatched
    // One idle call per empty queue: before each of the four messages.
    EXPECT_EQ(idle.calls, 4);
}

TEST(MessageLoop, RemovedHandlersAreNoLongerCalled) {
    MessageOnlyWindow window;
    ASSERT_NE(window.Handle(), nullptr);
    g_dispatched.clear();
    CMessageLoop loop;
    ConsumingFilter filter;
    PostingIdleHandler idle;
    loop.AddMessageFilter(&filter);
    loop.AddIdleHandler(&idle);
    loop.RemoveMessageFilter(&filter);
    loop.RemoveIdleHandler(&idle);
    // Both messages are queued before Run starts. With the filter removed, kConsumed is dispatched
    // like any other message.
    PostMessageW(window.Handle(), kConsumed, 0, 0);
    PostMessageW(window.Handle(), kQuitNow, 3, 0);
    EXPECT_EQ(loop.Run(), 3);
    EXPECT_TRUE(filter.seen.empty());
    EXPECT_EQ(idle.calls, 0);
    EXPECT_EQ(g_dispatched, (std::vector<UINT> {kConsumed, kQuitNow}));
}

}  // namespace
}  // namespace lexsetup
