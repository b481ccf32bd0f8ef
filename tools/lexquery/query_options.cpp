/*
 * Describes lexquery's options once, in kOptions, which both the parser and the usage text read,
 * and turns the parsed arguments into a QueryLine. Operands are sorted into dictionary paths and
 * words by their order and by whether they name existing files, so parsing checks the file system.
 * JsonAsked scans the raw arguments on its own, so that even a parse error can be reported as
 * JSON.
 */
#include "lexquery/query_options.h"

#include "common/options.h"
#include "lexquery/dictionary_files.h"

#include <algorithm>

namespace lexquery {
namespace {

// Each row holds the long name, a short form or null, the name of the option's value or null, and
// its help text; ParseArguments matches arguments against the same rows that OptionsHelp prints.
const lexstore::tools::Option kOptions[] = {
    {"--json", nullptr, nullptr, "one JSON object a line instead of text, errors included"},
    {"--limit", nullptr, "N", "at most N (10) suggestions, wildcard or similar keys;\nthe rest are counted"},
    {"--all", nullptr, nullptr, "all of them"},
    {"--version", nullptr, nullptr, "the version of lexquery"},
    {"--help", "-h", nullptr, "this text"},
};

// Ends at the Options heading because Usage appends the options table and then kUsageTail directly
// after it.
const char kUsageHead[] =
    "Usage: lexquery [OPTIONS] FILE... WORD...\n"
    "   or: lexquery [OPTIONS] FILE... COMMAND [ARGUMENTS]\n"
    "   or: lexquery [OPTIONS] FILE...\n"
    "\n"
    "Loads lexstore and opens each FILE read-only through a store object; a\n"
    "folder stands for the dictionaries in it. The arguments after the first\n"
    "that name existing files or folders are dictionaries too. With several,\n"
    "each dictionary's answer is headed \"From TITLE:\", the title it gives\n"
    "itself or its file name.\n"
    "\n"
    "With words that are not a command, prints the entry of those words. When\n"
    "there is none, looks again ignoring case (all of Unicode), then ignoring\n"
    "accents, punctuation and spaces as well, and says which rule matched;\n"
    "failing that, says so, suggests the nearest keys (fewest edits first) and\n"
    "exits with 1. Words after -- are looked up whatever they spell:\n"
    "lexquery FILE -- info. With a command, answers it. With neither, reads\n"
    "commands from standard input, one a line (with a prompt on a terminal;\n"
    "help lists them, quit ends).\n"
    "\n"
    "Commands:\n"
    "  info                          what the store reports about the file, with\n"
    "                                the dictionary's title, address and description\n"
    "  find WORD                     the entry of WORD, or the nearest one\n"
    "  key INDEX                     the key of an entry\n"
    "  entry INDEX                   the key, tag and text of an entry\n"
    "  neighbours INDEX [-1|1] [N]   up to N (10) entries before or after INDEX\n"
    "  wildcard PATTERN [START [-1|1] [N]]\n"
    "                                keys matching PATTERN (* and ?); with START,\n"
    "                                one page of up to N (10) from there\n"
    "  similar WORD [START [-1|1] [N]]\n"
    "                                keys equal to WORD up to case, or one edit away\n"
    "  verify                        checks the whole file, without the library:\n"
    "                                a dictionary's header, blocks, tables, key\n"
    "                                order and index tree; a store's index and\n"
    "                                that its records' data lie in the data file\n"
    "                                (after an interrupted flush: the index the next\n"
    "                                writable open settles on, which it names);\n"
    "                                names the first place that fails (exit 1)\n"
    "Without START, wildcard and similar list up to --limit keys and count the\n"
    "rest; when nothing matches they say so and exit with 1.\n"
    "On standard input, an argument with spaces is quoted: wildcard \"hacker *\".\n"
    "\n"
    "Options (anywhere on the line; -- ends them):\n";

const char kUsageTail[] =
    "\n"
    "The library is the file LEXSTORE_LIBRARY names, else the one beside\n"
    "lexquery, else the one the system finds (LD_LIBRARY_PATH, PATH).\n";

}  // namespace

// Printed by RunInteractive when help is typed at a terminal prompt.
const char kCommandsHelp[] =
    "info | find WORD | key INDEX | entry INDEX | neighbours INDEX [-1|1] [N]\n"
    "wildcard PATTERN [START [-1|1] [N]] | similar WORD [START [-1|1] [N]]\n"
    "WORD... alone prints its entry; quote arguments with spaces; quit ends\n"
    "(verify is run as lexquery FILE verify)\n";

std::string Usage() { return kUsageHead + lexstore::tools::OptionsHelp(kOptions, 14) + kUsageTail; }

// An exact match anywhere in the raw list, so "--json" after "--" also turns JSON on for the error
// message, even though the parser then treats it as a word.
bool JsonAsked(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--json") != args.end();
}

bool ParseQueryLine(const std::vector<std::string>& args, QueryLine* line, std::string* error) {
    std::vector<lexstore::tools::Argument> arguments;
    // Lets options appear after operands, as the usage states.
    const lexstore::tools::OptionRules rules {.anywhere = true, .dashWordsAreOperands = true};
    if (!lexstore::tools::ParseArguments(args, kOptions, rules, &arguments, error)) {
        *error += " (lexquery --help lists them)";
        return false;
    }
    for (const lexstore::tools::Argument& argument : arguments) {
        if (argument.option == nullptr) {
            // An operand becomes a path only while no word has been seen: the first one always,
            // and later ones only if they exist. In "lexquery a.dict b.dict hello", b.dict is a
            // path only if it exists, and once hello becomes a word, every later operand is a word
            // too.
            const bool isPath = !argument.afterDashes && line->words.empty() &&
                                (line->paths.empty() || PathExists(argument.value));
            (isPath ? line->paths : line->words).push_back(argument.value);
            // Set only when the first word itself came after --: "lexquery FILE -- info" gives
            // words {"info"} with headword true. Words before -- leave it false.
            if (argument.afterDashes && line->words.size() == 1) line->headword = true;
        } else if (argument.Is("--json")) {
            line->output.json = true;
        } else if (argument.Is("--limit")) {
            // A zero limit is rejected because 0 means "no limit" internally. If OptionNumber
            // failed it has already filled error, so the default message only covers an explicit
            // 0.
            if (!lexstore::tools::OptionNumber(argument, &line->output.limit, error) || line->output.limit == 0) {
                if (error->empty()) *error = "--limit: must be at least 1 (--all lists everything)";
                return false;
            }
        } else if (argument.Is("--all")) {
            // Zero is read by Session::Shown as "list everything". Because options are read in
            // order, the later of --all and --limit wins.
            line->output.limit = 0;
        } else if (argument.Is("--help")) {
            // --help and --version are only recorded here; Run acts on them after parsing
            // succeeds, checking help first.
            line->help = true;
        } else if (argument.Is("--version")) {
            line->version = true;
        }
    }
    return true;
}

}  // namespace lexquery
