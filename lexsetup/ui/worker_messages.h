// The messages by which the installation pass on the worker thread reports
// to the wizard dialog (install_messages.h), as the dialog tells them apart.
#pragma once

#include "engine/install_messages.h"

#include <cstdint>

namespace lexsetup {

inline bool IsWorkerMessage(uint32_t message) {
    return message >= WM_INSTALL_START && message <= WM_PACKAGE_UNREADABLE;
}

}  // namespace lexsetup
