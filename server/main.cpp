// lexd: a DICT protocol server for compiled dictionaries and updatable
// stores (read-only).
#include "server/database.h"
#include "server/server.h"
#include "server/session.h"
#include "server/settings.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Printed to stdout for --help, and to stderr with exit code 2 for any command line that does not
// fit one of the three forms.
const char kUsage[] =
    "Usage: lexd --listen ADDRESS:PORT FILE|FOLDER...\n"
    "   or: lexd --config FILE\n"
    "   or: lexd --check FILE\n"
    "\n"
    "Serves dictionaries over the DICT protocol (RFC 2229). A database's name is\n"
    "its file's name without the extension; its description is the\n"
    "dictionary's title, else its name. lexd stays in the foreground and logs\n"
    "to standard error; SIGINT or SIGTERM ends it.\n"
    "\n"
    "  --listen ADDRESS:PORT  serve the files named, and the dictionaries in\n"
    "                         the folders named (default 127.0.0.1:2628)\n"
    "  --config FILE          read the settings and dictionaries from FILE\n"
    "  --check FILE           check a configuration file and the dictionaries\n"
    "                         it names; exit 0 when all is well\n"
    "  --version              the version of lexd\n"
    "  -h, --help             this text\n";

void Log(const std::string& message) { std::fprintf(stderr, "lexd: %s\n", message.c_str()); }

// Opens every dictionary; false when a file named on its own cannot be
// served or two have the same name. Other files in folders are passed over.
bool LoadDatabases(const lexd::Settings& settings, lexd::Catalog* catalog, std::vector<std::string>* errors) {
    const size_t before = errors->size();
    std::set<std::string> names;
    for (const lexd::DictionaryFile& file : lexd::DictionaryFiles(settings, errors)) {
        const std::string name = lexd::DatabaseNameOf(file.path);
        std::string error;
        std::unique_ptr<lexd::Database> database = lexd::Database::Load(name, file.path, &error);
        if (database == nullptr) {
            // A file that failed to open is reported only when it was named directly; unreadable
            // files found in a folder are skipped silently.
            if (!file.inFolder) errors->push_back(error);
            continue;
        }
        // The first file to claim a name is served; each later file with that name becomes an
        // error, which stops the start.
        if (!names.insert(name).second) {
            errors->push_back(file.path + ": a database named " + name + " is served already");
            continue;
        }
        catalog->databases.push_back(std::move(database));
    }
    return errors->size() == before;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string& mode = arguments[0];
    if (mode == "-h" || mode == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (mode == "--version") {
        std::printf("lexd %s\n", LEXD_VERSION);
        return 0;
    }
    lexd::Settings settings;
    std::vector<std::string> errors;
    // --config and --check both take exactly one file; --listen needs an address and at least one
    // file or folder.
    if ((mode == "--config" || mode == "--check") && arguments.size() == 2) {
        lexd::ReadSettingsFile(arguments[1], &settings, &errors);
    } else if (mode == "--listen" && arguments.size() >= 3) {
        std::string error;
        // A bad address is recorded and the dictionaries are still assigned, but the non-empty
        // error list means no database is loaded.
        if (!lexd::ParseListen(arguments[1], &settings, &error)) errors.push_back(error);
        settings.dictionaries.assign(arguments.begin() + 2, arguments.end());
    } else {
        std::fputs(kUsage, stderr);
        return 2;
    }
    lexd::Catalog catalog;
    // Databases are loaded only when the settings are sound, so a settings error is never joined
    // by a wave of load errors.
    if (errors.empty()) LoadDatabases(settings, &catalog, &errors);
    if (errors.empty() && catalog.databases.empty()) errors.push_back("no dictionaries to serve");
    for (const std::string& error : errors) Log(error);
    if (!errors.empty()) return 1;
    // --check stops here, after everything has loaded, without binding a socket.
    if (mode == "--check") {
        std::printf("%s: %zu databases\n", arguments[1].c_str(), catalog.databases.size());
        return 0;
    }

    // The host name appears in the greeting and in SHOW SERVER answers.
    catalog.host = asio::ip::host_name();
    lexd::Server server(catalog, settings);
    std::string error;
    if (!server.Listen(&error)) {
        Log(error);
        return 1;
    }
    // server.Port() is logged rather than the configured port, so a port-0 request shows the port
    // actually bound.
    Log("serving " + std::to_string(catalog.databases.size()) + " databases on " + settings.address + ":" +
        std::to_string(server.Port()));
    // Blocks until a signal or Stop ends every worker's loop.
    server.Run();
    Log("stopped");
    return 0;
}
