#include "framework/message_loop.h"

#include <algorithm>

namespace lexsetup {
namespace {

template <typename T>
void AddOnce(std::vector<T*>& list, T* item) {
    if (item != nullptr && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

template <typename T>
void Remove(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Mouse moves, repaints and the caret's blink timer come all the time
// without anything having changed, so they do not start a new idle phase.
bool StartsIdlePhase(const MSG& msg) {
    switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_PAINT:
    case 0x0118:  // the system's caret timer
        return false;
    default:
        return true;
    }
}

}  // namespace

void CMessageLoop::AddMessageFilter(CMessageFilter* filter) { AddOnce(m_filters, filter); }
void CMessageLoop::RemoveMessageFilter(CMessageFilter* filter) { Remove(m_filters, filter); }
void CMessageLoop::AddIdleHandler(CIdleHandler* handler) { AddOnce(m_idleHandlers, handler); }
void CMessageLoop::RemoveIdleHandler(CIdleHandler* handler) { Remove(m_idleHandlers, handler); }

int CMessageLoop::Run() {
    bool idle = true;
    MSG msg = {};
    for (;;) {
        while (idle && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle()) idle = false;
        }
        const BOOL fetched = GetMessageW(&msg, nullptr, 0, 0);
        if (fetched == -1) continue;
        if (!fetched) break;
        if (!PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (StartsIdlePhase(msg)) idle = true;
    }
    return static_cast<int>(msg.wParam);
}

BOOL CMessageLoop::PreTranslateMessage(MSG* msg) {
    // Copies, so that a filter may remove itself (a dialog being destroyed).
    const std::vector<CMessageFilter*> filters = m_filters;
    for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
        if ((*it)->PreTranslateMessage(msg)) return TRUE;
    }
    return FALSE;
}

BOOL CMessageLoop::OnIdle() {
    const std::vector<CIdleHandler*> handlers = m_idleHandlers;
    BOOL again = FALSE;
    for (CIdleHandler* handler : handlers) again |= handler->OnIdle();
    return again;
}

}  // namespace lexsetup
