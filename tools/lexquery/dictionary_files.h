// The dictionaries a lexquery command line names: files as given, and the
// files of a folder in name order.
#pragma once

#include <string>
#include <vector>

namespace lexquery {

// Whether path names a file or folder that exists.
bool PathExists(const std::string& path);

// path itself when it is a file; the regular files directly inside it, by
// name, when it is a folder (which of them are dictionaries is for opening
// them to tell).
std::vector<std::string> DictionaryFiles(const std::string& path);

// The file name of path without its folders.
std::string FileName(const std::string& path);

}  // namespace lexquery
