// The wizard's work done by the install engine: its installation pass on the
// worker thread and, at the end, the host start.
#pragma once

#include "app/worker.h"
#include "engine/host_launch.h"
#include "engine/install_engine.h"

namespace lexsetup {

class EngineInstallActions final : public InstallActions {
public:
    explicit EngineInstallActions(InstallEngine& engine) : m_engine(engine) {}

    bool Install(HWND dialog) override { return m_engine.Install(dialog); }
    bool LaunchHostAndShowManager() override { return lexsetup::LaunchHostAndShowManager(m_engine); }

private:
    InstallEngine& m_engine;
};

}  // namespace lexsetup
