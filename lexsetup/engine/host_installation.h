// What the installer knows of the host application's installation: its
// record in the registry, read once and kept for the process, and the paths
// derived from it. The installer's own folder is here too.
#pragma once

#include <string>

namespace lexsetup {

// HKEY_LOCAL_MACHINE, "SOFTWARE\Lexora\Dictionary 2.0".
extern const wchar_t kHostRecordKey[];
extern const wchar_t kHostLocationValue[];        // "Location": the host's folder, no trailing "\"
extern const wchar_t kHostExecutableNameValue[];  // "ExcutableName": the host program in that folder

// Reads one value of the host's record as UTF-16 text, whatever its registry
// type; values larger than 260 units fail.
bool ReadRegistryString(const wchar_t* valueName, std::u16string& text);

// The host's folder, read from the record on first need.
bool GetHostLocation(std::u16string& location);
// The host program's file name, read from the record on first need.
bool GetHostExecutableName(std::u16string& name);

// Reads the record afresh: the host is installed when both values can be
// read and the program they name exists.
bool IsHostInstalled();

// Paths in the host's installation; each fails when "Location" cannot be read.
bool GetDictDataDir(std::u16string& path);           // L\plugin\localquery\dictdata
bool GetLocalQueryConfigPath(std::u16string& path);  // L\plugin\localquery\localquerydictcfg.ini
bool GetHostImagePath(const std::u16string& fileName, std::u16string& path);  // L\plugin\image\fileName
bool GetRepairToolPath(std::u16string& path);        // L\WHXRepair.exe
bool GetHostProgramPath(std::u16string& path);       // L\ + "ExcutableName"

// The folder of the installer's own executable, ending in a path separator.
bool GetProgramDir(std::u16string& dir);

}  // namespace lexsetup
