// lexpack: writes the package archives (.dir) that the installer copies
// dictionaries out of, and lists their tables.
#include "common/command_line.h"
#include "common/options.h"
#include "common/utf.h"
#include "engine/package/package_reader.h"
#include "lexpack/package_writer.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace lexpack {
namespace {

using lexstore::tools::Argument;
using lexstore::tools::Option;
using lexstore::tools::OptionsHelp;
using lexstore::tools::ParseArguments;
using lexstore::tools::Utf16ToUtf8;
using lexstore::tools::Utf8ToUtf16;

// Usage puts this head first, then the entry options' help, then the tool options' help, then
// kUsageTail.
const char kUsageHead[] =
    "Usage: lexpack -o ARCHIVE [ENTRY OPTIONS] FILE [[ENTRY OPTIONS] FILE ...]\n"
    "   or: lexpack --list ARCHIVE\n"
    "\n"
    "Writes a package archive that holds the dictionary FILEs for the\n"
    "installer, or prints the table of an archive. The archive is written\n"
    "whole or not at all.\n"
    "\n"
    "Entry options apply to the FILE after them:\n";

// Each of these applies only to the next FILE. TakeArguments clears them once that file is taken.
const Option kEntryOptions[] = {
    {"--date", nullptr, "TEXT",
     "the dictionary's date text as the host's date library\n"
     "reads it, up to 15 characters (required)"},
    {"--display", nullptr, "TEXT",
     "the name shown to the user, up to 31 characters\n"
     "(default: the installed name)"},
    {"--name", nullptr, "TEXT",
     "the installed file's base name, up to 31 characters\n"
     "(default: FILE's name without its extension)"},
    {"--extension", nullptr, ".EXT",
     "the installed file's extension with its dot, up to 7\n"
     "characters (default: FILE's extension)"},
};
// This is passed to OptionsHelp for the layout of the entry options' table.
constexpr size_t kEntryHelpColumn = 20;

const Option kToolOptions[] = {
    {"--output", "-o", "ARCHIVE", "the archive to write"},
    {"--list", "-l", "ARCHIVE",
     "print index, file name, size, offset, date text and\n"
     "display name of every entry, tab-separated"},
    {"--help", "-h", nullptr, "show this text"},
    {"--version", nullptr, nullptr, "show the version of lexpack"},
};
// This is passed to OptionsHelp for the layout of the tool options' table.
constexpr size_t kToolHelpColumn = 24;

const char kUsageTail[] =
    "\n"
    "Characters count as UTF-16 units. Installed names must be plain file\n"
    "names: no path separators, colons, \\/:*?\"<>| or control characters, not\n"
    "only dots or spaces, no dot or space at the end of the name or the\n"
    "extension, no device name (con, nul, com1, ...).\n";

std::string Usage() {
    return kUsageHead + OptionsHelp(kEntryOptions, kEntryHelpColumn) +
           "\nOptions (a value follows a space or =; -- ends them):\n" +
           OptionsHelp(kToolOptions, kToolHelpColumn) + kUsageTail;
}

// Failure::None and any value the switch does not name both give "unreadable".
const char* Describe(lexsetup::PackageReader::Failure failure) {
    using Failure = lexsetup::PackageReader::Failure;
    switch (failure) {
    case Failure::EmptyPath: return "no archive named";
    case Failure::CannotOpen: return "cannot open";
    case Failure::ShortHeader: return "shorter than an archive's header";
    case Failure::UnknownFormat: return "not a package archive (magic or format markers)";
    case Failure::BadRecordSize: return "records are not 184 bytes";
    case Failure::TableOutsideFile: return "the record table does not fit in the file";
    case Failure::ShortTable: return "the record table cannot be read";
    case Failure::UnsafeName: return "an entry's name cannot be installed as a file name";
    case Failure::None: break;
    }
    return "unreadable";
}

// If Open fails, the reader's LastFailure is reported and the exit status is 1. Otherwise one
// summary line is printed, then a header row, then one tab-separated row for each record. The file
// column joins name and extension, and the offset column is EntryStart(header, record).
int List(const std::string& archive) {
    lexsetup::PackageReader reader;
    if (!reader.Open(Utf8ToUtf16(archive))) {
        std::fprintf(stderr, "lexpack: %s: %s\n", archive.c_str(), Describe(reader.LastFailure()));
        return 1;
    }
    const lexsetup::PackageHeader& header = reader.Header();
    std::printf("%s: %zu entries, format markers %u/%u, data base %u\n", archive.c_str(),
                reader.Records().size(), header.formatTagA, header.formatTagB, header.dataBase);
    std::printf("index\tfile\tsize\toffset\tdate\tdisplay name\n");
    for (size_t i = 0; i < reader.Records().size(); ++i) {
        const lexsetup::PackageRecord& record = reader.Records()[i];
        std::printf("%zu\t%s\t%u\t%u\t%s\t%s\n", i, Utf16ToUtf8(record.name + record.extension).c_str(),
                    record.dataSize, lexsetup::EntryStart(header, record), Utf16ToUtf8(record.dateText).c_str(),
                    Utf16ToUtf8(record.displayName).c_str());
    }
    return 0;
}

// Filled by TakeArguments; output and list stay empty when their option is not given.
struct CommandLine {
    std::string output, list;
    std::vector<PackageSource> sources;
    bool help = false, version = false;
};

// The entry options given since the last file, for the next one.
struct EntryOptions {
    std::string date, display, name, extension;
    // The has flags tell an option given with an empty value apart from one not given. any is set
    // by any entry option at all.
    bool hasDate = false, hasDisplay = false, hasName = false, hasExtension = false;
    bool any = false;

    // Each entry option is matched through member pointers. An argument that matches none, such as
    // a file or a tool option, changes nothing. When an option is repeated, the last value wins.
    void Take(const Argument& argument) {
        const struct {
            const char* option;
            std::string EntryOptions::*value;
            bool EntryOptions::*given;
        } fields[] = {
            {"--date", &EntryOptions::date, &EntryOptions::hasDate},
            {"--display", &EntryOptions::display, &EntryOptions::hasDisplay},
            {"--name", &EntryOptions::name, &EntryOptions::hasName},
            {"--extension", &EntryOptions::extension, &EntryOptions::hasExtension},
        };
        for (const auto& field : fields) {
            if (!argument.Is(field.option)) continue;
            this->*field.value = argument.value;
            this->*field.given = true;
            any = true;
        }
    }

    // Defaults come from NameAfterFile and are then overridden. For "data/en.lex" with --name
    // english, name is "english" and extension ".lex". display then defaults to "english", since
    // it follows the name after the override.
    PackageSource For(const std::string& path) const {
        PackageSource source;
        source.path = path;
        NameAfterFile(&source);
        if (hasName) source.name = Utf8ToUtf16(name);
        if (hasExtension) source.extension = Utf8ToUtf16(extension);
        source.dateText = Utf8ToUtf16(date);
        source.displayName = hasDisplay ? Utf8ToUtf16(display) : source.name;
        return source;
    }
};

// Takes the arguments in order into line, each file with the entry options
// given before it; *leftOver tells of entry options after the last file.
bool TakeArguments(const std::vector<Argument>& parsed, CommandLine* line, bool* leftOver, std::string* error) {
    // The pending options are cleared after each file, so every file needs its own --date.
    EntryOptions pending;
    for (const Argument& argument : parsed) {
        // Tool options may appear anywhere among the files, and a later --output or --list
        // replaces an earlier one.
        if (argument.Is("--output")) line->output = argument.value;
        if (argument.Is("--list")) line->list = argument.value;
        line->help = line->help || argument.Is("--help");
        line->version = line->version || argument.Is("--version");
        pending.Take(argument);
        // Only an operand has no option; each operand is a FILE.
        if (argument.option != nullptr) continue;
        // With "--date X a.lex b.lex", a.lex is taken but b.lex fails here, because the date was
        // cleared after a.lex.
        if (!pending.hasDate) {
            *error = argument.value + ": --date is needed before the file";
            return false;
        }
        line->sources.push_back(pending.For(argument.value));
        pending = EntryOptions();
    }
    *leftOver = pending.any;
    return true;
}

// The command line asks for one archive, to write or to list.
bool CheckRequest(const CommandLine& line, bool leftOver, std::string* error) {
    // Left-over entry options are checked first, so they are reported even when a list request is
    // also wrong.
    if (leftOver) {
        *error = "entry options after the last file belong to no file";
        return false;
    }
    // -o with no files passes these checks; WritePackage then writes an archive with no entries.
    if (!line.list.empty() && (!line.output.empty() || !line.sources.empty())) {
        *error = "--list takes only the archive";
        return false;
    }
    if (line.list.empty() && line.output.empty()) {
        *error = "an archive to write (-o) or to list (--list) is needed";
        return false;
    }
    return true;
}

// Tool and entry options are merged into one table for ParseArguments. With --help or --version,
// CheckRequest is skipped, but faults found by ParseArguments and TakeArguments still fail the
// parse.
bool Parse(const std::vector<std::string>& args, CommandLine* line, std::string* error) {
    std::vector<Option> options(std::begin(kToolOptions), std::end(kToolOptions));
    options.insert(options.end(), std::begin(kEntryOptions), std::end(kEntryOptions));
    std::vector<Argument> parsed;
    if (!ParseArguments(args, options, {}, &parsed, error)) return false;
    bool leftOver = false;
    if (!TakeArguments(parsed, line, &leftOver, error)) return false;
    return line->help || line->version || CheckRequest(*line, leftOver, error);
}

// Exit status 2 is for command-line faults, 1 for a failed list or write, and 0 otherwise. --help
// is checked before --version, and both before --list.
int Run(const std::vector<std::string>& args) {
    CommandLine line;
    std::string error;
    if (!Parse(args, &line, &error)) {
        std::fprintf(stderr, "lexpack: %s\n(lexpack --help shows the usage)\n", error.c_str());
        return 2;
    }
    if (line.help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("lexpack %s\n", LEXSTORE_VERSION);
        return 0;
    }
    if (!line.list.empty()) return List(line.list);
    if (!WritePackage(line.sources, line.output, &error)) {
        std::fprintf(stderr, "lexpack: %s\n", error.c_str());
        return 1;
    }
    // The count printed is the number of FILEs given, which CheckSources and WriteArchive each
    // turned into one record.
    std::printf("%s: %zu entries\n", line.output.c_str(), line.sources.size());
    return 0;
}

}  // namespace
}  // namespace lexpack

int main(int argc, char** argv) { return lexpack::Run(lexstore::tools::CommandLineArguments(argc, argv)); }
