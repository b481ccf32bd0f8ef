/*
 * Finds the lexstore shared library and loads it at run time, then resolves its functions by name,
 * with LoadLibraryW and GetProcAddress on Windows or dlopen and dlsym elsewhere. The location
 * tried first is an environment variable, then the executable's folder, then the bare name for the
 * system's search. A failed load leaves the handle null and keeps the system's error text; Resolve
 * then returns null, and the destructor has nothing to release.
 */
#include "hostlib/library_loader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include "common/utf.h"

#include <cstdlib>
#include <filesystem>

namespace lexstore::host {
namespace {

using tools::PathFromUtf8;
using tools::Utf16ToUtf8;

std::filesystem::path ExecutableFolder() {
#ifdef _WIN32
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
#else
    // On Linux the folder comes from the target of the /proc/self/exe link.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
}

}  // namespace

const char* LexstoreLibraryName() { return LEXSTORE_LIBRARY_FILE; }

std::string LexstoreLibraryLocation() {
    // An empty variable counts as unset.
    if (const char* chosen = std::getenv("LEXSTORE_LIBRARY"); chosen != nullptr && *chosen != '\0') return chosen;
    const std::filesystem::path beside = ExecutableFolder() / LexstoreLibraryName();
    std::error_code ignored;
    // The error_code overload keeps an unreadable folder from throwing, so the bare name is used
    // instead.
    if (std::filesystem::is_regular_file(beside, ignored)) return Utf16ToUtf8(beside.u16string());
    return LexstoreLibraryName();
}

LibraryLoader::LibraryLoader(const std::string& name, LibrarySearch search) {
    const std::filesystem::path given = PathFromUtf8(name);
    const std::filesystem::path path = search == LibrarySearch::BesideExecutable ? ExecutableFolder() / given : given;
#ifdef _WIN32
    m_handle = reinterpret_cast<void*>(LoadLibraryW(path.wstring().c_str()));
    if (m_handle == nullptr) m_error = "LoadLibraryW failed: " + std::to_string(GetLastError());
#else
    // RTLD_NOW binds every symbol at load, so missing dependencies fail here and not at a later
    // call.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) m_error = dlerror();
#endif
}

LibraryLoader::~LibraryLoader() {
    if (m_handle == nullptr) return;
#ifdef _WIN32
    FreeLibrary(reinterpret_cast<HMODULE>(m_handle));
#else
    dlclose(m_handle);
#endif
}

void* LibraryLoader::Resolve(const char* name) const {
    if (m_handle == nullptr) return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(m_handle), name));
#else
    return dlsym(m_handle, name);
#endif
}

}  // namespace lexstore::host
