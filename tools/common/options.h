// The options of a tool, declared in a table and read from its arguments in
// the same way by every tool: "--name value" or "--name=value", "-n value",
// and "--" ending the options.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lexstore::tools {

// One option as a tool declares it. The help text is printed from here,
// so that the usage names what the parser takes.
struct Option {
    const char* name;       // the long name with its dashes: "--output"
    const char* shortName;  // "-o", or nullptr
    const char* value;      // the value's name in the help ("FILE"), nullptr for a flag
    const char* help;       // its lines joined by '\n'
};

// How a tool's words and options mix.
struct OptionRules {
    // False: the first operand ends the options, so that the words after
    // it (a command's arguments) are taken as they are.
    bool anywhere = true;
    // True: a word with one dash that names no option ("-1", "-ism") is an
    // operand rather than an error.
    bool dashWordsAreOperands = false;
};

// An argument as parsed: an option with its value (empty for a flag), or an
// operand when option is null.
struct Argument {
    const Option* option = nullptr;
    std::string value;
    // An operand that came after "--", which no option or command word
    // should be read into.
    bool afterDashes = false;

    bool Is(const char* name) const;
};

// The arguments in the order given. False, with error naming the option,
// for an unknown option, a missing value, or a value given to a flag.
bool ParseArguments(const std::vector<std::string>& args, std::span<const Option> options,
                    const OptionRules& rules, std::vector<Argument>* parsed, std::string* error);

// The number an option's value holds (see ReadNumber); false, with error
// "--name: not a number: TEXT" or "--name: out of range (0 to 4294967295): TEXT".
bool OptionNumber(const Argument& argument, uint32_t* value, std::string* error);

// The options' lines of a usage text: each option's names and value, then
// its help starting at helpColumn (on a line of its own when the names
// reach it), continuation lines indented to the same column.
std::string OptionsHelp(std::span<const Option> options, size_t helpColumn);

}  // namespace lexstore::tools
