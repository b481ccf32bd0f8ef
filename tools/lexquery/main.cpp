// lexquery: a command-line host of lexstore. It loads the library at run
// time, as the dictionary application does, and answers queries on one file
// or several.
#include "common/command_line.h"
#include "hostlib/library_loader.h"
#include "lexquery/answer_output.h"
#include "lexquery/query_commands.h"
#include "lexquery/query_options.h"
#include "lexstore.h"

#include <cstdio>
#include <string>
#include <vector>

namespace lexquery {
namespace {

// Loads the library and answers what line asks of its dictionaries.
int AnswerWithLibrary(const QueryLine& line, bool json) {
    const std::string location = lexstore::host::LexstoreLibraryLocation();
    lexstore::host::LibraryLoader library(location, lexstore::host::LibrarySearch::AsGiven);
    auto initialize = library.Get<LexStoreInitializeFn>("Initialize");
    auto uninitialize = library.Get<LexStoreUninitializeFn>("Uninitialize");
    auto getService = library.Get<LexStoreGetServiceFn>("GetService");
    if (!library.Loaded() || initialize == nullptr || uninitialize == nullptr || getService == nullptr) {
        Complain(json, "cannot load " + location + ": " +
                           (library.Loaded() ? std::string("the library lacks a module function") : library.Error()));
        return 1;
    }
    initialize();
    int status = 1;
    {
        Dictionaries dictionaries(line.output.json);
        if (OpenAll(getService, line.paths, line.output, &dictionaries)) {
            const bool ok = line.words.empty() ? RunInteractive(dictionaries, line.output.json)
                                               : dictionaries.Run(line.words, line.headword);
            status = ok ? 0 : 1;
        }
    }
    // The last Uninitialize closes and releases every store object.
    uninitialize();
    return status;
}

int Run(const std::vector<std::string>& all) {
    const bool json = JsonAsked(all);
    QueryLine line;
    std::string error;
    if (!ParseQueryLine(all, &line, &error)) {
        Complain(json, error);
        return 2;
    }
    if (line.help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf(json ? "{\"version\":\"%s\"}\n" : "lexquery %s\n", LEXSTORE_VERSION);
        return 0;
    }
    if (line.paths.empty()) {
        std::fputs(Usage().c_str(), stderr);
        return 2;
    }
    const bool verify = line.paths.size() == 1 && line.words.size() == 1 && line.words[0] == "verify";
    if (verify && !line.headword) return Verify(line.paths[0], json);
    return AnswerWithLibrary(line, json);
}

}  // namespace
}  // namespace lexquery

int main(int argc, char** argv) { return lexquery::Run(lexstore::tools::CommandLineArguments(argc, argv)); }
