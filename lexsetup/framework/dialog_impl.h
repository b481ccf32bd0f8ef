// Modeless dialogs made from a template resource. The dialog object sees its
// window's messages through ProcessWindowMessage, its message map.
#pragma once

#include <windows.h>

namespace lexsetup {

class CDialogWindow {
public:
    CDialogWindow() = default;
    CDialogWindow(const CDialogWindow&) = delete;
    CDialogWindow& operator=(const CDialogWindow&) = delete;

    // The message map: true when the message was handled, with its result in
    // result; false leaves it to the system's default dialog processing.
    virtual BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                      DWORD mapId = 0) = 0;
    // Destroys the window, if it is still there. A derived dialog that handles
    // WM_DESTROY destroys it in its own destructor.
    virtual ~CDialogWindow();
    virtual DLGPROC GetDialogProc();
    // The window has received its last message; the object may go now.
    virtual void OnFinalMessage(HWND window);

    HWND m_hWnd = nullptr;

    BOOL DestroyWindow();

protected:
    // Creates the window from template id of resources; parameter reaches
    // WM_INITDIALOG unchanged. Null when the window was not created.
    HWND CreateFromTemplate(HINSTANCE resources, int id, HWND parent, LPARAM parameter);

    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// T names its template resource as T::IDD.
template <class T>
class CDialogImpl : public CDialogWindow {
public:
    HWND Create(HINSTANCE resources, HWND parent, LPARAM parameter = 0) {
        return CreateFromTemplate(resources, T::IDD, parent, parameter);
    }
};

}  // namespace lexsetup
