// Loads a shared library at run time and resolves functions by name, as the
// host does with LoadLibraryW / GetProcAddress.
#pragma once

#include <string>

namespace lexstore::host {

class LibraryLoader {
public:
    // Loads the named library from the folder of the running executable.
    explicit LibraryLoader(const std::string& fileName);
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

// The library's file name on this system.
const char* LexstoreLibraryName();

}  // namespace lexstore::host
