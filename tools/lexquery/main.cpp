// lexquery: a command-line host of lexstore. It loads the library at run
// time, as the dictionary application does, and answers queries on one file.
#include "lexstore.h"
#include "library_loader.h"
#include "utf.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace lexquery {
namespace {

using lexstore::host::LexstoreLibraryName;
using lexstore::host::LibraryLoader;
using lexstore::tools::Utf16ToUtf8;
using lexstore::tools::Utf8ToUtf16;

const char kUsage[] =
    "usage: lexquery info FILE\n"
    "  Loads lexstore, opens FILE read-only through a store object and prints\n"
    "  what the store service reports about it.\n";

std::vector<std::string> Arguments(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i) {
        const std::u16string text(reinterpret_cast<const char16_t*>(wide[i]));
        args.push_back(Utf16ToUtf8(text));
    }
    LocalFree(wide);
#else
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
    return args;
}

void Report(const char* name, int32_t result, uint32_t value) {
    if (result == 0) {
        std::printf("  %-16s 0x%08X (%u)\n", name, value, value);
    } else {
        std::printf("  %-16s unavailable (%d)\n", name, result);
    }
}

int Info(ILexStore& store, const std::string& file) {
    const std::u16string path = Utf8ToUtf16(file);
    const int32_t opened =
        store.Open(reinterpret_cast<const lex_char*>(path.c_str()), LEXSTORE_ACCESS_READ);
    std::printf("Open(%s): %d\n", file.c_str(), opened);
    std::printf("IsOpen: %d\n", store.IsOpen());

    using InfoCall = int32_t (ILexStore::*)(uint32_t*);
    const struct {
        const char* name;
        InfoCall call;
    } fields[] = {
        {"storeId", &ILexStore::GetStoreId},
        {"version", &ILexStore::GetVersion},
        {"collationMode", &ILexStore::GetCollationMode},
        {"extra", &ILexStore::GetExtra},
        {"entryCount", &ILexStore::GetEntryCount},
        {"maxKeyLength", &ILexStore::GetMaxKeyLength},
        {"maxEntrySize", &ILexStore::GetMaxEntrySize},
        {"userDataSize", &ILexStore::GetUserDataSize},
    };
    std::printf("Information:\n");
    for (const auto& field : fields) {
        uint32_t value = 0;
        const int32_t result = (store.*field.call)(&value);
        Report(field.name, result, value);
    }
    store.Close();
    return opened == 0 ? 0 : 1;
}

int Run(const std::vector<std::string>& args) {
    if (args.size() != 2 || args[0] != "info") {
        std::fputs(kUsage, args.empty() || args[0] == "--help" ? stdout : stderr);
        return args.size() == 1 && args[0] == "--help" ? 0 : 2;
    }
    LibraryLoader library(LexstoreLibraryName());
    if (!library.Loaded()) {
        std::fprintf(stderr, "lexquery: cannot load %s: %s\n", LexstoreLibraryName(),
                     library.Error().c_str());
        return 1;
    }
    auto initialize = library.Get<LexStoreInitializeFn>("Initialize");
    auto uninitialize = library.Get<LexStoreUninitializeFn>("Uninitialize");
    auto getService = library.Get<LexStoreGetServiceFn>("GetService");
    if (initialize == nullptr || uninitialize == nullptr || getService == nullptr) {
        std::fprintf(stderr, "lexquery: %s lacks its exported functions\n", LexstoreLibraryName());
        return 1;
    }
    std::printf("Loaded %s\n", LexstoreLibraryName());
    std::printf("Initialize: %d\n", initialize());
    ILexStore* store = nullptr;
    const int32_t service = getService(&store);
    std::printf("GetService: %d\n", service);
    int status = 1;
    if (service == 0) status = Info(*store, args[1]);
    std::printf("Uninitialize: %d\n", uninitialize());
    return status;
}

}  // namespace
}  // namespace lexquery

int main(int argc, char** argv) { return lexquery::Run(lexquery::Arguments(argc, argv)); }
