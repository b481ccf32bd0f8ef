// lexbuild: compiles a tab-separated source, a dictd database or a list of
// IPv4 ranges into a compiled dictionary file.
#include "common/command_line.h"
#include "common/dictionary_description.h"
#include "common/options.h"
#include "common/utf.h"
#include "lexbuild/dictionary_writer.h"
#include "lexbuild/output_file.h"
#include "lexbuild/piece_source.h"
#include "lexbuild/source_readers.h"
#include "lexbuild/stardict_reader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
// These map the POSIX names onto the Windows CRT ones, so that Compile's terminal check builds on
// both platforms.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace lexbuild {
namespace {

using lexstore::tools::Argument;
using lexstore::tools::Option;
using lexstore::tools::OptionNumber;
using lexstore::tools::OptionsHelp;
using lexstore::tools::ParseArguments;

// The help text is this head, then the option table that OptionsHelp generates from kOptions, then
// kUsageTail.
const char kUsageHead[] =
    "Usage: lexbuild [options] INPUT -o OUTPUT\n"
    "\n"
    "Compiles INPUT into a read-only dictionary file.\n"
    "\n"
    "Input formats (--format, chosen by the file name when omitted):\n"
    "  tsv    UTF-8 lines KEY<TAB>CONTENT or KEY<TAB>TAG<TAB>CONTENT\n"
    "  dictd  a dictd database: INPUT is the .index file (3 or 4 columns); the\n"
    "         text is the .dict.dz or .dict file beside it, or the file named\n"
    "         by --dict\n"
    "  stardict  a StarDict dictionary: INPUT is the .ifo file; the .idx (or\n"
    "         .idx.gz), .dict.dz (or .dict) and .syn files beside it are read\n"
    "  ip     UTF-8 lines ADDRESS<TAB>TEXT: an IP-address dictionary of ranges\n"
    "         (below)\n"
    "\n"
    "Options (a value follows a space or =; -- ends them):\n";

// Each row gives the long name, the short name or null, the value placeholder or null for a flag,
// and the help text. Newlines in the help text continue it on the next line. ParseArguments reads
// options by this table, and --help prints it.
const Option kOptions[] = {
    {"--output", "-o", "FILE", "the dictionary to write"},
    {"--format", nullptr, "tsv|dictd|stardict|ip", "the input format"},
    {"--dict", nullptr, "FILE", "the text of a dictd database"},
    {"--duplicates", nullptr, "error|first|merge",
     "a key given more than once: an error naming both\n"
     "lines (default for tsv), the first one kept and the\n"
     "later ones left out silently, or one entry whose\n"
     "content joins all of them in input order (default\n"
     "for dictd and stardict, where a headword names one\n"
     "sense a line)"},
    {"--gap-text", nullptr, "TEXT",
     "the text of the addresses between two ranges of an\n"
     "IP list (default: empty)"},
    {"--codec", nullptr, "0|1", "0: blocks stored as they are, 1: zlib (default 1)"},
    {"--block-size", nullptr, "N", "bytes of the image per block (default 4096)"},
    {"--bucket-size", nullptr, "N", "key records per leaf of the index tree (default 32)"},
    {"--min-scan-records", nullptr, "N", "key records one lookup reads at least (default 1)"},
    {"--max-key-length", nullptr, "N",
     "longest key accepted, in UTF-16 units (default: as\n"
     "long as the longest key of the input, at most 65535)"},
    {"--no-checksum", nullptr, nullptr, "leave the header checksum out"},
    {"--user-data", nullptr, "FILE",
     "store FILE's bytes as the dictionary's user data, in\n"
     "place of the title and description a dictd or\n"
     "StarDict input gives"},
    {"--locale", nullptr, "LCID", "locale identifier of the keys (default 0x0409)"},
    {"--dictionary-id", nullptr, "N", "identifier reported as the store id (default 0)"},
    {"--extra", nullptr, "N", "value reported as extra (default 0)"},
    {"--collation-mode", nullptr, "N", "collation mode field (default 0)"},
    {"--help", "-h", nullptr, "show this text"},
    {"--version", nullptr, nullptr, "show the version of lexbuild"},
};
// This is the column at which each option's description starts in the help output.
constexpr size_t kHelpColumn = 27;

const char kUsageTail[] =
    "\n"
    "Numbers may be decimal or 0x-prefixed hexadecimal.\n"
    "\n"
    "TSV input: the TAG is a number from 0 to 4294967295 (decimal or 0x hex)\n"
    "that the dictionary keeps with the entry for its host (0 when there are\n"
    "two fields). CONTENT is stored as UTF-16LE; in it \\n is a line break,\n"
    "\\t a tab and \\\\ a backslash, and no other backslash may appear.\n"
    "Merged contents are joined by a line break (tsv) or an empty line (dictd);\n"
    "tsv lines merged into one entry must have the same tag.\n"
    "\n"
    "IP list: ADDRESS is a start A.B.C.D, whose range runs up to the next start;\n"
    "a range A.B.C.D-E.F.G.H; or a block A.B.C.D/N. Lines starting with # are\n"
    "comments. Addresses after the end of a range that no other range takes up\n"
    "get an entry of their own, with the --gap-text, so that a lookup never\n"
    "reports them as part of the range before. Starts given twice and ranges\n"
    "that overlap are errors.\n"
    "\n"
    "dictd and StarDict: the database's title, address and description (dictd's\n"
    "00-database-short, -url and -info entries, which are not headwords; the\n"
    "StarDict .ifo's bookname, website and description) are kept in the\n"
    "dictionary's user data, where lexquery FILE info shows them. StarDict\n"
    "synonyms (.syn) are more keys of the entry they name; an entry's text is\n"
    "the text fields of its record, one to a line.\n"
    "\n"
    "Errors in the input are all reported, each with its line (or entry of a\n"
    "StarDict file), up to 20; then no dictionary is written. Empty keys are\n"
    "errors.\n"
    "\n"
    "Lookups that ignore case fold the letters A-Z only: \"Apple\" finds\n"
    "\"apple\", \"ÉCOLE\" does not find \"école\".\n";

// The string fields hold the options as given. gapTextGiven is kept apart from gapText because an
// explicit but empty --gap-text still has to be refused for formats other than ip.
struct CommandLine {
    std::string input, output, format, dict, userData, duplicates, gapText;
    bool gapTextGiven = false;
    bool help = false, version = false;
    BuildOptions options;
};

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Takes one parsed option into line; false, with error, for a value it cannot hold.
bool TakeOption(const Argument& argument, CommandLine* line, std::string* error) {
    // The numeric options map to their fields. The first match returns OptionNumber's result, so a
    // bad number stops all parsing with its error.
    const struct {
        const char* name;
        uint32_t* target;
    } numbers[] = {
        {"--codec", &line->options.codec},
        {"--block-size", &line->options.blockSize},
        {"--bucket-size", &line->options.bucketSize},
        {"--min-scan-records", &line->options.minScanRecords},
        {"--max-key-length", &line->options.maxKeyLength},
        {"--locale", &line->options.localeId},
        {"--dictionary-id", &line->options.dictionaryId},
        {"--extra", &line->options.extra},
        {"--collation-mode", &line->options.collationMode},
    };
    const struct {
        const char* name;
        std::string* target;
    } texts[] = {
        {"--output", &line->output},      {"--format", &line->format},
        {"--dict", &line->dict},          {"--user-data", &line->userData},
        {"--duplicates", &line->duplicates}, {"--gap-text", &line->gapText},
    };
    for (const auto& option : numbers) {
        if (argument.Is(option.name)) return OptionNumber(argument, option.target, error);
    }
    // For the text options, a later occurrence overwrites an earlier one.
    for (const auto& option : texts) {
        if (argument.Is(option.name)) *option.target = argument.value;
    }
    // The flags only ever turn on, so one occurrence among many arguments is enough. A --gap-text
    // with an empty value still counts as given.
    line->gapTextGiven = line->gapTextGiven || argument.Is("--gap-text");
    line->help = line->help || argument.Is("--help");
    line->version = line->version || argument.Is("--version");
    if (argument.Is("--no-checksum")) line->options.checksum = false;
    return true;
}

// Takes the options and the one input into line.
bool TakeArguments(const std::vector<Argument>& parsed, CommandLine* line, std::string* error) {
    // The first argument that is not an option becomes the input, and a second one is an error
    // naming both.
    for (const Argument& argument : parsed) {
        if (argument.option != nullptr) {
            if (!TakeOption(argument, line, error)) return false;
        } else if (line->input.empty()) {
            line->input = argument.value;
        } else {
            *error = "more than one input: " + line->input + ", " + argument.value;
            return false;
        }
    }
    return true;
}

// An input and an output are needed, and the format is known: given, or
// told by the input's name.
bool SettleFormat(CommandLine* line, std::string* error) {
    if (line->input.empty() || line->output.empty()) {
        *error = "an input and an output (-o) are needed";
        return false;
    }
    if (line->format.empty()) {
        // A name ending in ".index" gives dictd, one ending in ".ifo" gives stardict, and anything
        // else gives tsv. The ip format is never inferred and must be named with --format.
        line->format = EndsWith(line->input, ".index") ? "dictd" : EndsWith(line->input, ".ifo") ? "stardict" : "tsv";
    }
    if (line->format != "tsv" && line->format != "dictd" && line->format != "ip" && line->format != "stardict") {
        *error = "unknown format " + line->format;
        return false;
    }
    return true;
}

// --duplicates and --gap-text name a policy the format has.
bool CheckFormatOptions(const CommandLine& line, std::string* error) {
    if (!line.duplicates.empty() && line.duplicates != "error" && line.duplicates != "first" &&
        line.duplicates != "merge") {
        *error = "--duplicates takes error, first or merge, not " + line.duplicates;
        return false;
    }
    // An IP list has no duplicate policy, so even a valid --duplicates value is refused for it.
    if (!line.duplicates.empty() && line.format == "ip") {
        *error = "--duplicates does not apply to an IP list: a start given twice is always an error";
        return false;
    }
    if (line.gapTextGiven && line.format != "ip") {
        *error = "--gap-text applies to an IP list (--format ip) only";
        return false;
    }
    return true;
}

// The arguments as a command line; nullopt with error when they make none.
// Asking for the help or the version needs nothing else.
std::optional<CommandLine> Parse(const std::vector<std::string>& args, std::string* error) {
    std::vector<Argument> parsed;
    if (!ParseArguments(args, kOptions, {}, &parsed, error)) return std::nullopt;
    CommandLine line;
    if (!TakeArguments(parsed, &line, error)) return std::nullopt;
    // Help and version return before the input and output check, so "lexbuild --help" works with
    // nothing else on the line.
    if (line.help || line.version) return line;
    if (!SettleFormat(&line, error) || !CheckFormatOptions(line, error)) return std::nullopt;
    return line;
}

// The policy --duplicates names, else the format's own.
Duplicates DuplicatesFor(const CommandLine& line, Duplicates formatDefault) {
    const std::string& name = line.duplicates;
    if (name.empty()) return formatDefault;
    // CheckFormatOptions has already refused unknown names, so the final branch here can only be
    // "error".
    return name == "first" ? Duplicates::First : name == "merge" ? Duplicates::Merge : Duplicates::Error;
}

// The text file of a dictd database beside its index: .dict.dz, else .dict.
std::string DictdTextBeside(const std::string& index) {
    // The length of ".index" is cut from the end, so "words.index" gives the stem "words". The
    // code tries "words.dict.dz" and falls back to "words.dict" without checking that it exists.
    const std::string stem = index.substr(0, index.size() - std::string(".index").size());
    return std::filesystem::exists(lexstore::tools::PathFromUtf8(stem + ".dict.dz")) ? stem + ".dict.dz" : stem + ".dict";
}

// What was read from the input: entries of a TSV source, the ranges of an
// IP list, or a database whose texts are read as they are compiled.
struct Input {
    // Which of these three gets filled depends on the format: tsv fills entries, ip fills ranges,
    // and dictd and stardict fill database.
    std::vector<SourceEntry> entries;
    std::vector<IpRange> ranges;
    PieceSource database;
};

// Reads the input in its format; its problems are printed, one a line.
bool ReadInput(const CommandLine& line, Input* input) {
    InputErrors errors;
    bool read = false;
    if (line.format == "tsv") {
        read = ReadTsvSource(line.input, &input->entries, &errors, DuplicatesFor(line, Duplicates::Error));
    } else if (line.format == "dictd") {
        const std::string dict = line.dict.empty() ? DictdTextBeside(line.input) : line.dict;
        read = ReadDictdDatabase(line.input, dict, &input->database, &errors, DuplicatesFor(line, Duplicates::Merge));
    } else if (line.format == "stardict") {
        read = ReadStardictDictionary(line.input, &input->database, &errors, DuplicatesFor(line, Duplicates::Merge));
    } else {
        // Any format that reaches this branch is ip, because SettleFormat has already refused
        // unknown formats.
        read = ReadIpRanges(line.input, &input->ranges, &errors, lexstore::tools::Utf8ToUtf16(line.gapText));
    }
    if (read) return true;
    const std::string text = errors.Text();
    // The error text holds one message per line. A find that returns npos is clamped to the size,
    // so a last line with no newline is still printed, and at then passes the size to end the
    // loop.
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::fprintf(stderr, "lexbuild: %.*s\n", static_cast<int>(end - at), text.c_str() + at);
        at = end + 1;
    }
    return false;
}

// What a database reader left out, up to the limit of messages.
void PrintNotes(const PieceSource& database) {
    const std::vector<std::string>& notes = database.Notes();
    // At most kDefaultLimit notes are printed, followed by a count of the rest; with a limit of 20
    // and 25 notes, that is 20 lines and then "... and 5 more".
    for (size_t i = 0; i < notes.size() && i < InputErrors::kDefaultLimit; ++i) {
        std::fprintf(stderr, "lexbuild: note: %s\n", notes[i].c_str());
    }
    if (notes.size() > InputErrors::kDefaultLimit) {
        std::fprintf(stderr, "lexbuild: note: ... and %zu more\n", notes.size() - InputErrors::kDefaultLimit);
    }
}

// What the database says of itself is its user data, unless the user
// data is given.
void TakeDescription(const PieceSource& database, CommandLine* line) {
    if (!database.Description()) return;
    // An empty userData means --user-data was not given. When it was given, Run has already loaded
    // its bytes into options.userData, and the description is not allowed to overwrite them.
    if (line->userData.empty()) {
        const std::string text = lexstore::tools::EncodeDescription(*database.Description());
        line->options.userData.assign(text.begin(), text.end());
    } else {
        std::fprintf(stderr, "lexbuild: note: the title and description of %s are left out; --user-data gives "
                             "the user data\n", line->input.c_str());
    }
}

// Compiles what was read into the output file, with a progress bar for
// an input large enough to wait for.
int Compile(CommandLine* line, const Input& input) {
    // This list views input.entries and is built for every format, but only a tsv or ip run uses
    // it as the source.
    const EntryList list(input.entries, line->input);
    const bool pieces = line->format == "dictd" || line->format == "stardict";
    if (pieces) {
        PrintNotes(input.database);
        TakeDescription(input.database, line);
    }
    // The cast gives both branches of the conditional the same reference type.
    const EntrySource& source = pieces ? static_cast<const EntrySource&>(input.database) : list;
    const bool ip = line->format == "ip";
    // For an IP list this counts the ranges after RangesWithGaps, so the added gap ranges are
    // included.
    const size_t count = ip ? input.ranges.size() : source.Count();
    // The bar is shown only when stderr is a terminal and there are at least 10000 items, so
    // redirected output and small inputs get no bar.
    ProgressBar bar(isatty(fileno(stderr)) != 0 && count >= 10000);
    // The callback holds bar by reference. Both are locals of Compile, which ends only after the
    // build has finished calling it.
    line->options.progress = [&bar](const char* phase, uint64_t done, uint64_t total) {
        bar.Show(phase, done, total);
    };
    FileSink sink(line->output);
    std::string error;
    const bool built = ip ? BuildIpDictionary(input.ranges, line->options, &sink, &error)
                          : BuildDictionary(source, line->options, &sink, &error);
    // The bar is finished whatever the outcome, before either the summary or the error is printed.
    bar.Finish();
    // The sink is committed only after a successful build, and a failed commit is reported the
    // same way as a failed build.
    if (built && sink.Commit(&error)) {
        std::printf("%s: %zu %s, %llu bytes\n", line->output.c_str(), count, ip ? "ranges" : "entries",
                    static_cast<unsigned long long>(sink.Size()));
        return 0;
    }
    std::fprintf(stderr, "lexbuild: %s\n", error.c_str());
    return 1;
}

// The exit code is 2 for a bad command line, 1 for a failed user-data read, input read or build,
// and 0 otherwise, including for help and version.
int Run(const std::vector<std::string>& args) {
    std::string error;
    std::optional<CommandLine> line = Parse(args, &error);
    if (!line) {
        std::fprintf(stderr, "lexbuild: %s\n(lexbuild --help shows the usage)\n", error.c_str());
        return 2;
    }
    if (line->help) {
        std::fputs((kUsageHead + OptionsHelp(kOptions, kHelpColumn) + kUsageTail).c_str(), stdout);
        return 0;
    }
    if (line->version) {
        std::printf("lexbuild %s\n", LEXSTORE_VERSION);
        return 0;
    }
    // The user data file is read before the input, so a missing file fails before a long read
    // starts.
    if (!line->userData.empty()) {
        std::string bytes;
        if (!ReadFileBytes(line->userData, &bytes, &error)) {
            std::fprintf(stderr, "lexbuild: %s\n", error.c_str());
            return 1;
        }
        line->options.userData.assign(bytes.begin(), bytes.end());
    }
    Input input;
    if (!ReadInput(*line, &input)) return 1;
    // Compile receives a pointer into the optional because it sets options.userData and
    // options.progress on it.
    return Compile(&*line, input);
}

}  // namespace
}  // namespace lexbuild

// File names come through the wide command line on Windows, so that names
// outside the ANSI code page arrive whole.
int main(int argc, char** argv) { return lexbuild::Run(lexstore::tools::CommandLineArguments(argc, argv)); }
