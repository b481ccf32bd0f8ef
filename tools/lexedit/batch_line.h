// One line of lexedit's batch input made into the fields of a command.
#pragma once

#include <string>
#include <vector>

namespace lexedit {

// The fields of line (without its line end), as SplitFields makes them
// with escapes everywhere. False, with error saying why, for a line that
// holds a NUL byte or is not UTF-8, and for the faults of SplitFields:
// such a line must not be run in part or with anything changed.
bool ParseBatchLine(const std::string& line, std::vector<std::string>* fields, std::string* error);

}  // namespace lexedit
