#include "standin/standin_host.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <windows.h>

namespace lexsetup::testing {
namespace {

const wchar_t kRecordKey[] = L"SOFTWARE\\Lexora\\Dictionary 2.0";
const char16_t kProgramName[] = u"Wordhaven.exe";

// char16_t and wchar_t are both 16-bit units on Windows, so the same buffer can be passed to the
// wide API unchanged.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

}  // namespace

void StandInHost::WriteRecordValue(const wchar_t* name, const std::u16string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRecordKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        throw std::runtime_error("cannot create the host's registry record");
    }
    // The size includes the terminating null, as REG_SZ data expects: a 4-unit value writes 10
    // bytes.
    const LONG status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) throw std::runtime_error("cannot write the host's registry record");
}

// The result is ignored, so removing a record that is not there is no error.
void StandInHost::RemoveRecord() { RegDeleteKeyW(HKEY_LOCAL_MACHINE, kRecordKey); }

StandInHost::StandInHost() : StandInHost(Parts()) {}

StandInHost::StandInHost(Parts parts) {
    // Cleared first so that values left by an earlier host do not survive when Parts leaves a
    // value out, for example a stale Location.
    RemoveRecord();
    m_root.MakeFolder("plugin/localquery/dictdata");
    m_root.MakeFolder("plugin/image");
    m_root.WriteFile("plugin/localquery/localquerydictcfg.ini", "");
    if (parts.programFile) m_root.WriteFile("Wordhaven.exe", "MZ stand-in");
    if (parts.location) WriteRecordValue(L"Location", Location());
    if (parts.executableName) WriteRecordValue(L"ExcutableName", kProgramName);
}

StandInHost::~StandInHost() { RemoveRecord(); }

std::u16string StandInHost::Location() const {
    // The record holds the folder the Windows way, without a trailing separator.
    std::u16string location = m_root.Path().u16string();
    // The temporary path may hold forward slashes; each one is turned into a backslash.
    for (char16_t& unit : location) {
        if (unit == u'/') unit = u'\\';
    }
    return location;
}

std::u16string StandInHost::DictDataDir() const { return Location() + u"\\plugin\\localquery\\dictdata"; }

std::u16string StandInHost::ConfigPath() const {
    return Location() + u"\\plugin\\localquery\\localquerydictcfg.ini";
}

std::u16string StandInHost::ImageDir() const { return Location() + u"\\plugin\\image"; }

void StandInHost::PlaceRepairTool(RepairTool kind) const {
    const std::filesystem::path target = m_root.Path() / "WHXRepair.exe";
    std::filesystem::remove(target);
    // The trace is removed as well, so that RepairToolRan reports only a run that happened after
    // this placement.
    std::filesystem::remove(m_root.Path() / "repair-ran.txt");
    const char* built = kind == RepairTool::Stops          ? "whxrepair_stops.exe"
                        : kind == RepairTool::StopsAfter3s ? "whxrepair_slow.exe"
                        : kind == RepairTool::Idle         ? "whxrepair_idle.exe"
                                                           : nullptr;
    // Absent leaves built null, so that kind only removes the tool.
    if (built != nullptr) std::filesystem::copy_file(std::filesystem::path(StandInFolder()) / built, target);
}

bool StandInHost::RepairToolRan() const { return std::filesystem::exists(m_root.Path() / "repair-ran.txt"); }

void StandInHost::PlaceHostProgram(unsigned delayMs) const {
    const std::filesystem::path program = m_root.Path() / "Wordhaven.exe";
    std::filesystem::remove(program);
    std::filesystem::copy_file(std::filesystem::path(StandInFolder()) / "wordhaven_standin.exe", program);
    m_root.WriteFile("tray_delay_ms.txt", std::to_string(delayMs));
}

int StandInHost::BroadcastsReceived() const {
    const std::filesystem::path record = m_root.Path() / "broadcasts.txt";
    // Polls up to 600 times at 100 ms, which is one minute; count stays -1 when the file never
    // appears or does not parse.
    for (int wait = 0; wait < 600 && !std::filesystem::exists(record); ++wait) Sleep(100);
    std::ifstream in(record);
    int count = -1;
    in >> count;
    return count;
}

std::u16string StandInHost::AddDictionary(std::string_view fileName, std::string_view date, std::string_view bytes) {
    const std::u16string path = m_root.WriteFile("plugin/localquery/dictdata/" + std::string(fileName), bytes);
    // The date is set after writing, because the write itself moves the last-write time.
    SetFileDate(path, date);
    return path;
}

std::u16string StandInFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length equal to MAX_PATH means the path was cut short.
    if (length == 0 || length >= MAX_PATH) throw std::runtime_error("no program folder");
    return std::filesystem::path(std::wstring(path, length)).parent_path().u16string();
}

void SetFileDate(const std::u16string& path, std::string_view date) {
    const std::string text(date);
    SYSTEMTIME time {};
    time.wYear = static_cast<WORD>(std::atoi(text.substr(0, 4).c_str()));
    time.wMonth = static_cast<WORD>(std::atoi(text.substr(5, 2).c_str()));
    time.wDay = static_cast<WORD>(std::atoi(text.substr(8, 2).c_str()));
    FILETIME stamp;
    HANDLE file = CreateFileW(Wide(path), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only the last-write time is passed; the creation and access times stay as they were.
    const bool set = file != INVALID_HANDLE_VALUE && SystemTimeToFileTime(&time, &stamp) &&
                     SetFileTime(file, nullptr, nullptr, &stamp);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!set) throw std::runtime_error("cannot set a file's date");
}

}  // namespace lexsetup::testing
