// lexpack: writes the package archives (.dir) that the installer copies
// dictionaries out of, and lists their tables.
#include "command_line.h"
#include "package_reader.h"
#include "package_writer.h"
#include "utf.h"

#include <cstdio>
#include <string>
#include <vector>

namespace lexpack {
namespace {

using lexstore::tools::Utf16ToUtf8;
using lexstore::tools::Utf8ToUtf16;

const char kUsage[] =
    "Usage: lexpack -o ARCHIVE [ENTRY OPTIONS] FILE [[ENTRY OPTIONS] FILE ...]\n"
    "   or: lexpack --list ARCHIVE\n"
    "\n"
    "Writes a package archive that holds the dictionary FILEs for the\n"
    "installer, or prints the table of an archive. The archive is written\n"
    "whole or not at all.\n"
    "\n"
    "Entry options apply to the FILE after them:\n"
    "  --date TEXT       the dictionary's date text as the host's date library\n"
    "                    reads it, up to 15 characters (required)\n"
    "  --display TEXT    the name shown to the user, up to 31 characters\n"
    "                    (default: the installed name)\n"
    "  --name TEXT       the installed file's base name, up to 31 characters\n"
    "                    (default: FILE's name without its extension)\n"
    "  --extension .EXT  the installed file's extension with its dot, up to 7\n"
    "                    characters (default: FILE's extension)\n"
    "\n"
    "Options:\n"
    "  -o, --output ARCHIVE  the archive to write\n"
    "  -l, --list ARCHIVE    print index, file name, size, offset, date text and\n"
    "                        display name of every entry, tab-separated\n"
    "  -h, --help            show this text\n"
    "  --version             show the version of lexpack\n"
    "\n"
    "Characters count as UTF-16 units. Installed names must be plain file\n"
    "names: no path separators, colons, \\/:*?\"<>| or control characters, not\n"
    "only dots or spaces, no dot or space at the end of the name or the\n"
    "extension, no device name (con, nul, com1, ...).\n";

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

struct CommandLine {
    std::string output, list;
    std::vector<PackageSource> sources;
    bool help = false;
};

bool Parse(const std::vector<std::string>& args, CommandLine* line, std::string* error) {
    // Entry options gather here until the file they belong to.
    struct Pending {
        std::string date, display, name, extension;
        bool hasDate = false, hasDisplay = false, hasName = false, hasExtension = false;
    } pending;
    const struct {
        const char* option;
        std::string Pending::*value;
        bool Pending::*given;
    } entryOptions[] = {
        {"--date", &Pending::date, &Pending::hasDate},
        {"--display", &Pending::display, &Pending::hasDisplay},
        {"--name", &Pending::name, &Pending::hasName},
        {"--extension", &Pending::extension, &Pending::hasExtension},
    };
    bool anyPending = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            line->help = true;
            return true;
        }
        const bool takesValue = arg == "-o" || arg == "--output" || arg == "-l" || arg == "--list";
        bool matched = takesValue;
        for (const auto& option : entryOptions) matched = matched || arg == option.option;
        if (matched) {
            if (i + 1 >= args.size()) {
                *error = arg + " needs a value";
                return false;
            }
            const std::string& value = args[++i];
            if (arg == "-o" || arg == "--output") line->output = value;
            if (arg == "-l" || arg == "--list") line->list = value;
            for (const auto& option : entryOptions) {
                if (arg != option.option) continue;
                pending.*option.value = value;
                pending.*option.given = true;
                anyPending = true;
            }
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        }
        if (!pending.hasDate) {
            *error = arg + ": --date is needed before the file";
            return false;
        }
        PackageSource source;
        source.path = arg;
        NameAfterFile(&source);
        if (pending.hasName) source.name = Utf8ToUtf16(pending.name);
        if (pending.hasExtension) source.extension = Utf8ToUtf16(pending.extension);
        source.dateText = Utf8ToUtf16(pending.date);
        source.displayName = pending.hasDisplay ? Utf8ToUtf16(pending.display) : source.name;
        line->sources.push_back(std::move(source));
        pending = Pending();
        anyPending = false;
    }
    if (anyPending) {
        *error = "entry options after the last file belong to no file";
        return false;
    }
    if (!line->list.empty() && (!line->output.empty() || !line->sources.empty())) {
        *error = "--list takes only the archive";
        return false;
    }
    if (line->list.empty() && line->output.empty()) {
        *error = "an archive to write (-o) or to list (--list) is needed";
        return false;
    }
    return true;
}

int Run(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--version") {
            std::printf("lexpack %s\n", LEXSTORE_VERSION);
            return 0;
        }
    }
    CommandLine line;
    std::string error;
    if (!Parse(args, &line, &error)) {
        std::fprintf(stderr, "lexpack: %s\n(lexpack --help shows the usage)\n", error.c_str());
        return 2;
    }
    if (line.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!line.list.empty()) return List(line.list);
    if (!WritePackage(line.sources, line.output, &error)) {
        std::fprintf(stderr, "lexpack: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu entries\n", line.output.c_str(), line.sources.size());
    return 0;
}

}  // namespace
}  // namespace lexpack

int main(int argc, char** argv) { return lexpack::Run(lexstore::tools::CommandLineArguments(argc, argv)); }
