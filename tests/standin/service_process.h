// A running stand-in host service (whxsvc.cpp) for the installer's tests,
// ended by its own handle when the test is done with it.
#pragma once

#include "support/temp_dir.h"

#include <string>

#include <windows.h>

namespace lexsetup::testing {

class StandInService {
public:
    // Starts the service under exeName (such as "whxsvc.exe" or
    // "WHXSVC.EXE"), holding heldFile open when it is given, and waits until
    // it is ready.
    explicit StandInService(const std::string& exeName = "whxsvc.exe", const std::u16string& heldFile = u"");
    ~StandInService();  // terminates it if it still runs
    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

    DWORD ProcessId() const { return m_process.dwProcessId; }
    // True when it has ended; waits up to waitMs for that.
    bool HasEnded(DWORD waitMs = 0) const;
    // Its exit code once ended.
    DWORD ExitCode() const;

private:
    lexstore::testing::TempDir m_folder;
    PROCESS_INFORMATION m_process {};
};

}  // namespace lexsetup::testing
