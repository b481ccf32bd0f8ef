// Stands in for the installation pass and the host start until they are part
// of the installer: the wizard runs end to end, and tells the user plainly
// that nothing was written. Replace it by InstallEngine's own pass (Install)
// and the host start (LaunchHostAndShowManager) where Run creates it.
#pragma once

#include "install_engine.h"
#include "worker.h"

namespace lexsetup {

class PendingInstall : public InstallActions {
public:
    explicit PendingInstall(const InstallEngine& engine) : m_engine(engine) {}

    bool Install(HWND dialog) override;
    // Starts nothing.
    bool LaunchHostAndShowManager() override { return false; }

private:
    const InstallEngine& m_engine;
};

}  // namespace lexsetup
