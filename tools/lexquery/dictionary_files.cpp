// Naming the files behind a dictionary argument.
#include "lexquery/dictionary_files.h"

#include "common/utf.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace lexquery {

bool PathExists(const std::string& path) {
    // The error_code form makes a path that cannot be examined count as absent instead of
    // throwing.
    std::error_code error;
    return std::filesystem::exists(lexstore::tools::PathFromUtf8(path), error);
}

std::vector<std::string> DictionaryFiles(const std::string& path) {
    std::error_code error;
    const std::filesystem::path folder = lexstore::tools::PathFromUtf8(path);
    // Anything that is not a folder, a missing path included, comes back as given, for opening it
    // to report on.
    if (!std::filesystem::is_directory(folder, error)) return {path};
    std::vector<std::string> files;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!entry->is_regular_file(error)) continue;
        const std::u8string name = entry->path().filename().u8string();
        std::string joined = path;
        // A separator is added only when the path lacks one at its end.
        if (!joined.empty() && joined.back() != '/' && joined.back() != '\\') joined += '/';
        files.push_back(joined + std::string(name.begin(), name.end()));
    }
    // Every entry shares the folder prefix, so sorting whole paths orders them by file name.
    std::sort(files.begin(), files.end());
    return files;
}

std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace lexquery
