/*
 * Parses a tool's argument words against its table of Option entries. ParseArguments walks the
 * words in order and decides for each whether it is an option or an operand. Options go to
 * ReadOption, which looks the name up with FindOption and takes its value from the same word or
 * the next one. OptionNumber reads a number from an option's value, and OptionsHelp lays the same
 * table out as usage lines.
 */
#include "common/options.h"

#include "common/numbers.h"

#include <cstring>

namespace lexstore::tools {
namespace {

// Compares the word whole with each long and short name in table order; the first entry that
// matches wins.
const Option* FindOption(std::span<const Option> options, const std::string& word) {
    for (const Option& option : options) {
        if (word == option.name || (option.shortName != nullptr && word == option.shortName)) return &option;
    }
    return nullptr;
}

// Reads the option word at args[at], with its value from "=value" or the
// next argument; at ends on the last argument used.
bool ReadOption(const std::vector<std::string>& args, std::span<const Option> options, size_t& at,
                Argument* argument, std::string* error) {
    const std::string& word = args[at];
    // Only long options split at '='. "--output=a.txt" gives "--output" and "a.txt", while
    // "-o=a.txt" is looked up whole and so is unknown.
    const size_t equals = word.starts_with("--") ? word.find('=') : std::string::npos;
    const std::string name = word.substr(0, equals);
    argument->option = FindOption(options, name);
    if (argument->option == nullptr) {
        *error = "unknown option " + name;
        return false;
    }
    if (argument->option->value == nullptr) {
        // A flag written with '=' is refused even with nothing after it: "--quiet=" is an error.
        if (equals == std::string::npos) return true;
        *error = name + " takes no value";
        return false;
    }
    if (equals != std::string::npos) {
        // "--output=" is accepted and gives an empty value.
        argument->value = word.substr(equals + 1);
        return true;
    }
    if (at + 1 >= args.size()) {
        *error = name + " needs a value";
        return false;
    }
    // The next word is taken as the value even when it starts with a dash: "-o -x" gives "-x".
    // Moving at past it keeps the loop from reading it again.
    argument->value = args[++at];
    return true;
}

}  // namespace

bool Argument::Is(const char* name) const { return option != nullptr && std::strcmp(option->name, name) == 0; }

bool ParseArguments(const std::vector<std::string>& args, std::span<const Option> options,
                    const OptionRules& rules, std::vector<Argument>* parsed, std::string* error) {
    parsed->clear();
    bool dashesSeen = false;
    bool optionsEnded = false;
    for (size_t at = 0; at < args.size(); ++at) {
        const std::string& word = args[at];
        // Only the first "--" ends the options; any later one is an operand.
        if (!optionsEnded && word == "--") {
            dashesSeen = optionsEnded = true;
            continue;
        }
        // A lone dash names standard input or output by custom, so it is
        // never an option.
        const bool dashed = word.size() > 1 && word[0] == '-';
        // A word starting with "--" is always an option, so an unknown one is an error even when
        // dashWordsAreOperands is set. "-" is too short to be dashed.
        const bool isOption = !optionsEnded && dashed &&
                              (word[1] == '-' || !rules.dashWordsAreOperands || FindOption(options, word) != nullptr);
        Argument argument;
        if (isOption) {
            if (!ReadOption(args, options, at, &argument, error)) return false;
        } else {
            argument.value = word;
            argument.afterDashes = dashesSeen;
            // Options ended by the first operand leave dashesSeen false, so the words after it are
            // operands without afterDashes.
            if (!rules.anywhere) optionsEnded = true;
        }
        parsed->push_back(std::move(argument));
    }
    return true;
}

// Expects an option's argument: option is dereferenced to name it in the error.
bool OptionNumber(const Argument& argument, uint32_t* value, std::string* error) {
    switch (ReadNumber(argument.value, value)) {
    case NumberRead::Ok: return true;
    case NumberRead::NotANumber: *error = std::string(argument.option->name) + ": not a number: " + argument.value; break;
    case NumberRead::OutOfRange:
        *error = std::string(argument.option->name) + ": out of range (0 to 4294967295): " + argument.value;
        break;
    }
    return false;
}

std::string OptionsHelp(std::span<const Option> options, size_t helpColumn) {
    std::string text;
    for (const Option& option : options) {
        std::string names = "  ";
        if (option.shortName != nullptr) names += std::string(option.shortName) + ", ";
        names += option.name;
        if (option.value != nullptr) names += std::string(" ") + option.value;
        // Two blanks at least between the names and the help.
        if (names.size() + 2 > helpColumn) {
            text += names + "\n";
            names.clear();
        }
        // Never underflows: names are either cleared or at least two short of helpColumn.
        text += names + std::string(helpColumn - names.size(), ' ');
        for (const char* c = option.help; *c != '\0'; ++c) {
            text += *c;
            // Each line break in the help is followed by helpColumn blanks, so continuation lines
            // start in the help's column.
            if (*c == '\n') text += std::string(helpColumn, ' ');
        }
        text += '\n';
    }
    return text;
}

}  // namespace lexstore::tools
