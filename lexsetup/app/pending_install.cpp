/*
 * Reports that nothing was installed, but only for a live dialog and a prepared engine.
 */
#include "pending_install.h"

namespace lexsetup {

bool PendingInstall::Install(HWND dialog) {
    if (!IsWindow(dialog) || !m_engine.IsPrepared()) return false;
    ReportNothingInstalled(dialog, m_engine);
    return true;
}

}  // namespace lexsetup
