// Loads a shared library at run time and resolves functions by name, as the
// host does with LoadLibraryW / GetProcAddress.
#pragma once

#include <string>

namespace lexstore::host {

enum class LibrarySearch {
    BesideExecutable,  // the file of that name in the running executable's folder
    AsGiven,           // a path as it is; a bare name through the system's search
};

class LibraryLoader {
public:
    // Loads the named library (a UTF-8 path or file name).
    explicit LibraryLoader(const std::string& name, LibrarySearch search = LibrarySearch::BesideExecutable);
    ~LibraryLoader();
    LibraryLoader(const LibraryLoader&) = delete;
    LibraryLoader& operator=(const LibraryLoader&) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    const std::string& Error() const { return m_error; }
    void* Resolve(const char* name) const;

    template <class Function>
    Function Get(const char* name) const {
        return reinterpret_cast<Function>(Resolve(name));
    }

private:
    void* m_handle = nullptr;
    std::string m_error;
};

// The library's file name on this system: lexstore.dll, or on Linux its
// soname (liblexstore.so.1).
const char* LexstoreLibraryName();

// Where a tool loads the library from: the file that the environment
// variable LEXSTORE_LIBRARY names; else the library beside the executable,
// when it is there; else its bare name, for the system's own search
// (LD_LIBRARY_PATH and the linker's folders; on Windows, PATH among others).
// Load it with LibrarySearch::AsGiven.
std::string LexstoreLibraryLocation();

}  // namespace lexstore::host
