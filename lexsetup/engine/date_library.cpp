#include "engine/date_library.h"

#include "engine/host_installation.h"
#include "engine/win32_text.h"

namespace lexsetup {
namespace {

template <class Function>
Function Lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

DateLibrary::DateLibrary(std::u16string folder) : m_folder(std::move(folder)) {}

DateLibrary::~DateLibrary() { Unbind(); }

void DateLibrary::Unbind() {
    if (m_module != nullptr) FreeLibrary(m_module);
    m_module = nullptr;
    m_getDictDatetime = nullptr;
    m_compareDate = nullptr;
    m_stringToDate = nullptr;
    m_bound = false;
}

bool DateLibrary::Load() {
    if (m_bound) return true;
    // Only the library beside the installer counts, never one found on the
    // search path.
    if (m_folder.empty()) return false;
    const std::u16string path = m_folder + u"lexver.dll";
    if (path.size() + 1 > kPathUnits) return false;
    // By its full path, and its own imports from its folder and the system
    // folder only. A system without these search flags refuses them; there
    // the library's folder is still searched first for its imports.
    m_module = LoadLibraryExW(Wide(path), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (m_module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
        m_module = LoadLibraryExW(Wide(path), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (m_module == nullptr) return false;
    m_getDictDatetime = Lookup<GetDictDatetime>(m_module, "get_dict_datetime");
    m_compareDate = Lookup<CompareDate>(m_module, "compare_date");
    m_stringToDate = Lookup<StringToDate>(m_module, "string_to_date");
    if (m_getDictDatetime == nullptr || m_compareDate == nullptr || m_stringToDate == nullptr) {
        Unbind();
        return false;
    }
    m_bound = true;
    return true;
}

void DateLibrary::FileDate(const std::u16string& path, DictDate* date) const {
    *date = DictDate();
    m_getDictDatetime(Wide(path), date);
}

bool DateLibrary::TextToDate(const std::u16string& text, DictDate* date) const {
    *date = DictDate();
    return (m_stringToDate(Wide(text), date) & 0xFF) != 0;  // only the low byte carries the answer
}

int32_t DateLibrary::Compare(const DictDate& first, const DictDate& second) const {
    return m_compareDate(&first, &second);
}

DateLibrary& InstallerDateLibrary() {
    static DateLibrary library([] {
        std::u16string dir;
        return GetProgramDir(dir) ? dir : std::u16string();
    }());
    return library;
}

bool LoadDateLibrary() { return InstallerDateLibrary().Load(); }

}  // namespace lexsetup
