// lexquery's command line: its options and usage, and the dictionaries,
// words and output the arguments ask for.
#pragma once

#include "lexquery/answer_output.h"

#include <string>
#include <vector>

namespace lexquery {

// The short list of commands that help prints at the prompt.
extern const char kCommandsHelp[];

// The usage: what lexquery does, its commands and options.
std::string Usage();

// What one command line asks for.
struct QueryLine {
    Output output;
    bool help = false, version = false;
    // The dictionaries come first: the first operand, then every operand
    // after it that names an existing file or folder. The rest are words;
    // those after -- are headwords whatever they spell.
    std::vector<std::string> paths, words;
    bool headword = false;
};

// Whether the arguments ask for JSON, known before they are read so that
// a fault in them is reported as JSON too.
bool JsonAsked(const std::vector<std::string>& args);

// Reads the arguments; false with error, the whole message, when they are
// not a command line lexquery takes.
bool ParseQueryLine(const std::vector<std::string>& args, QueryLine* line, std::string* error);

}  // namespace lexquery
