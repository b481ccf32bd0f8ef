#pragma once

#include <string>
#include <vector>

namespace lexstore::tools {

// The program's arguments as UTF-8, without the program's name; on Windows
// taken from the wide command line.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// What a backslash does in the fields of a line: only within quotes, before
// a quote or a backslash; or everywhere, as in text escapes (\n, \t, \\,
// and \" within quotes), any other escape being an error.
enum class FieldEscapes { InQuotes, Everywhere };

// One line of a tool's batch or interactive input split into fields: at tabs
// when the line holds one (so fields may hold spaces), else at runs of
// spaces. A field in double quotes may hold tabs, spaces and nothing at all;
// inside quotes \" stands for a quote and \\ for a backslash. False, with
// error set, for a quote left open, text straight after a closing quote or
// an escape that escapes mean nothing.
bool SplitFields(const std::string& line, std::vector<std::string>* fields, std::string* error,
                 FieldEscapes escapes = FieldEscapes::InQuotes);

}  // namespace lexstore::tools
