// Centring a window over another one, or over the work area of the desktop.
#pragma once

#include <windows.h>

namespace lexsetup {

// Where a window of rectangle window goes to be centred over reference and
// still lie inside area (as far as it fits): its new top-left corner.
POINT CentredPosition(const RECT& window, const RECT& reference, const RECT& area);

// Centres window over reference, or over its owner when reference is null,
// or over the desktop work area when it has no owner; always kept inside the
// work area.
BOOL CenterWindow(HWND window, HWND reference = nullptr);

}  // namespace lexsetup
