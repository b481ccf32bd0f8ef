#include "framework/window_centring.h"

namespace lexsetup {
namespace {

// The start of a span of length size centred over [from, to), moved inside
// [low, high) as far as it fits; a span wider than the area starts at low.
LONG CentredStart(LONG size, LONG from, LONG to, LONG low, LONG high) {
    LONG start = from + ((to - from) - size) / 2;
    if (start + size > high) start = high - size;
    if (start < low) start = low;
    return start;
}

}  // namespace

POINT CentredPosition(const RECT& window, const RECT& reference, const RECT& area) {
    return {CentredStart(window.right - window.left, reference.left, reference.right, area.left, area.right),
            CentredStart(window.bottom - window.top, reference.top, reference.bottom, area.top, area.bottom)};
}

BOOL CenterWindow(HWND window, HWND reference) {
    if (reference == nullptr) reference = GetWindow(window, GW_OWNER);
    RECT area = {};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return FALSE;
    RECT windowRect = {};
    if (!GetWindowRect(window, &windowRect)) return FALSE;
    RECT referenceRect = area;
    if (reference != nullptr && !GetWindowRect(reference, &referenceRect)) return FALSE;
    const POINT position = CentredPosition(windowRect, referenceRect, area);
    return SetWindowPos(window, nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace lexsetup
