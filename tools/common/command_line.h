#pragma once

#include <string>
#include <vector>

namespace lexstore::tools {

// The program's arguments as UTF-8, without the program's name; on Windows
// taken from the wide command line.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace lexstore::tools
