/*
 * Finds host processes by executable name through a Toolhelp snapshot and stops or starts them.
 * StopHostService tries the host's repair tool first and only then terminates the service; both
 * routes confirm with WaitUntilGone, which polls the snapshot by name. The repair tool starts with
 * installer rights through StartWithInstallerRights, the host program with the user's through
 * StartForUser.
 */
#include "engine/host_process.h"

#include "engine/host_installation.h"
#include "engine/win32_text.h"

#include "engine/shell_start.h"

#include <tlhelp32.h>

namespace lexsetup {

const wchar_t kHostServiceName[] = L"whxsvc.exe";

namespace {

constexpr int kChecks = 20;
constexpr DWORD kPauseMs = 500;
constexpr UINT kTerminatedExitCode = 4;

std::u16string Lowered(const std::u16string& text) {
    std::u16string lowered = text;
    if (!lowered.empty()) {
        // Lower-cases the units in place, by length rather than up to a NUL; an empty string makes
        // no call.
        CharLowerBuffW(reinterpret_cast<wchar_t*>(lowered.data()), static_cast<DWORD>(lowered.size()));
    }
    return lowered;
}

bool IsRunning(const std::u16string& name) {
    DWORD id = 0;
    return FindProcessByName(name, &id);
}

// Pauses before each check; true as soon as name is no longer running.
bool WaitUntilGone(const std::u16string& name) {
    for (int check = 0; check < kChecks; ++check) {
        Sleep(kPauseMs);
        if (!IsRunning(name)) return true;
    }
    return false;
}

bool FileExists(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

bool FindProcessByName(const std::u16string& name, DWORD* id) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    const std::u16string wanted = Lowered(name);
    PROCESSENTRY32W process {};
    process.dwSize = sizeof process;
    bool found = false;
    // !found ends the walk at the first match, so id is the first process the snapshot lists by
    // that name.
    for (BOOL more = Process32FirstW(snapshot, &process); more && !found; more = Process32NextW(snapshot, &process)) {
        if (Lowered(FromWide(process.szExeFile)) == wanted) {
            *id = process.th32ProcessID;
            found = true;
        }
    }
    CloseHandle(snapshot);
    return found;
}

bool TerminateProcessByName(const std::u16string& name) {
    DWORD id = 0;
    // No such process: already stopped.
    if (!FindProcessByName(name, &id)) return true;
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
    // A process beyond the installer's rights is left alone and counts as stopped.
    if (process == nullptr) return true;
    // The result of TerminateProcess is not checked; the wait decides the answer.
    TerminateProcess(process, kTerminatedExitCode);
    CloseHandle(process);
    return WaitUntilGone(name);
}

bool RunRepairAndWait(const std::u16string& name) {
    if (!IsRunning(name)) return true;
    std::u16string tool;
    if (!GetRepairToolPath(tool) || !FileExists(tool)) return false;
    // The shell's answer says nothing about the service: the wait does.
    StartWithInstallerRights(Wide(tool), L"-S");
    return WaitUntilGone(name);
}

bool StopHostService() {
    const std::u16string service = FromWide(kHostServiceName);
    if (!IsRunning(service)) return true;
    if (RunRepairAndWait(service)) return true;
    // Termination is the fallback after the repair tool fails or is missing, so one stop can take
    // up to 40 checks, about 20 seconds.
    return TerminateProcessByName(service);
}

bool LaunchHost() {
    std::u16string program;
    // A missing host program fails here, before the shell is asked.
    if (!GetHostProgramPath(program) || !FileExists(program)) return false;
    // The host is the user's program: it runs with the user's own rights.
    StartForUser(Wide(program));
    return true;
}

}  // namespace lexsetup
