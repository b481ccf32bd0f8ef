// Keeps the windows whose child controls follow the owner's update-UI map.
// The installer's map is empty, so registering a container is all there is:
// nothing is ever updated through it.
#pragma once

#include <windows.h>

#include <vector>

namespace lexsetup {

template <class T>
class CUpdateUI {
public:
    BOOL UIAddChildWindowContainer(HWND window) {
        if (window == nullptr) return FALSE;
        m_containers.push_back(window);
        return TRUE;
    }

protected:
    std::vector<HWND> m_containers;
};

}  // namespace lexsetup
