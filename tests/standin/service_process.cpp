#include "standin/service_process.h"

#include "standin/standin_host.h"
#include "standin/standin_service.h"

#include <filesystem>
#include <stdexcept>

namespace lexsetup::testing {
namespace {

constexpr DWORD kReadyWaitMs = 60000;

// The test program keeps both events alive across services and resets them
// before each start, so that a stop or a readiness left from an earlier
// service does not count for the next.
struct ServiceEvents {
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, WHX_STANDIN_STOP_EVENT);
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, WHX_STANDIN_READY_EVENT);
};

const ServiceEvents& ResetServiceEvents() {
    static const ServiceEvents events;
    if (events.stop == nullptr || events.ready == nullptr) {
        throw std::runtime_error("cannot create the stand-in service's events");
    }
    ResetEvent(events.stop);
    ResetEvent(events.ready);
    return events;
}

}  // namespace

StandInService::StandInService(const std::string& exeName, const std::u16string& heldFile) {
    const std::filesystem::path program = m_folder.Path() / exeName;
    std::filesystem::copy_file(std::filesystem::path(StandInFolder()) / "whxsvc.exe", program);
    HANDLE ready = ResetServiceEvents().ready;
    std::wstring commandLine = L"\"" + program.wstring() + L"\" " + std::wstring(heldFile.begin(), heldFile.end());
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &m_process)) {
        throw std::runtime_error("cannot start the stand-in service");
    }
    HANDLE waitFor[] = {ready, m_process.hProcess};
    if (WaitForMultipleObjects(2, waitFor, FALSE, kReadyWaitMs) != WAIT_OBJECT_0) {
        TerminateProcess(m_process.hProcess, 99);
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
        throw std::runtime_error("the stand-in service did not get ready");
    }
}

StandInService::~StandInService() {
    if (!HasEnded()) {
        TerminateProcess(m_process.hProcess, 99);
        WaitForSingleObject(m_process.hProcess, 10000);
    }
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
    // Its folder goes with the TempDir, now that nothing runs from it.
}

bool StandInService::HasEnded(DWORD waitMs) const {
    return WaitForSingleObject(m_process.hProcess, waitMs) == WAIT_OBJECT_0;
}

DWORD StandInService::ExitCode() const {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

}  // namespace lexsetup::testing
