// A stand-in host installation for the installer's tests: folders, a
// program file and the installation record in the registry.
#pragma once

#include "support/temp_dir.h"

#include <string>
#include <string_view>

namespace lexsetup::testing {

class StandInHost {
public:
    struct Parts {
        bool location = true;        // the record's "Location" value
        bool executableName = true;  // the record's "ExcutableName" value
        bool programFile = true;     // the program that "ExcutableName" names
    };

    StandInHost();
    explicit StandInHost(Parts parts);
    ~StandInHost();  // removes the record
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

    std::u16string Location() const;
    std::u16string DictDataDir() const;
    std::u16string ConfigPath() const;  // localquerydictcfg.ini
    std::u16string ImageDir() const;

    // Puts that repair tool in the host's folder as WHXRepair.exe (Absent
    // removes it).
    enum class RepairTool { Absent, Stops, StopsAfter3s, Idle };
    void PlaceRepairTool(RepairTool kind) const;
    // True when a repair tool placed here was started.
    bool RepairToolRan() const;
    // Puts the stand-in host program in place of the program file; its tray
    // window opens delayMs after it starts.
    void PlaceHostProgram(unsigned delayMs) const;
    // The number of show-manager broadcasts the stand-in host program
    // received, once it has ended (it ends about 3 seconds after the first,
    // 40 seconds after its start at the latest); -1 when it has not ended
    // within a minute.
    int BroadcastsReceived() const;

    // A dictionary file in the data folder whose last-write time is the start
    // of date ("YYYY-MM-DD", UTC), the date the stand-in date library reports.
    std::u16string AddDictionary(std::string_view fileName, std::string_view date, std::string_view bytes = "dictionary");

    // Removes the installation record from the registry.
    static void RemoveRecord();
    // Sets one value of the record, creating the key.
    static void WriteRecordValue(const wchar_t* name, const std::u16string& value);

private:
    lexstore::testing::TempDir m_root;
};

// The folder of the running test program, where the build puts the
// stand-ins.
std::u16string StandInFolder();

// Sets a file's last-write time to the start of date ("YYYY-MM-DD", UTC).
void SetFileDate(const std::u16string& path, std::string_view date);

}  // namespace lexsetup::testing
