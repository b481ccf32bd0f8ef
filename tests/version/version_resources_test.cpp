// Reads back the version resource of every binary the Windows build ships, as
// the system's file properties do, and compares it with the project's
// version. The binaries are those in the folder LEXSTORE_BINARIES names (the
// release check points it at the unpacked release), else beside this test.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Shipped {
    const wchar_t* file;
    DWORD fileType;
};

const Shipped kShipped[] = {
    {L"lexstore.dll", VFT_DLL}, {L"lexsetup.exe", VFT_APP}, {L"lexbuild.exe", VFT_APP},
    {L"lexedit.exe", VFT_APP},  {L"lexpack.exe", VFT_APP},  {L"lexquery.exe", VFT_APP},
};

std::wstring Folder() {
    if (const wchar_t* chosen = _wgetenv(L"LEXSTORE_BINARIES"); chosen != nullptr && *chosen != L'\0') {
        return std::wstring(chosen) + L"\\";
    }
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring self = path;
    return self.substr(0, self.find_last_of(L"\\/") + 1);
}

std::wstring Widen(const char* ascii) { return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii)); }

// The project's version as the build gave it to this test, in the fixed
// info's form: major and minor in the high word, patch and 0 in the low.
struct FixedVersion {
    DWORD high = 0, low = 0;
};
FixedVersion ProjectFixedVersion() {
    unsigned major = 0, minor = 0, patch = 0;
    EXPECT_EQ(std::sscanf(LEXSTORE_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
    return {(major << 16) | minor, patch << 16};
}

class VersionInfo {
public:
    explicit VersionInfo(const std::wstring& path) {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        if (size == 0) return;
        m_data.resize(size);
        if (!GetFileVersionInfoW(path.c_str(), 0, size, m_data.data())) m_data.clear();
    }
    bool Present() const { return !m_data.empty(); }

    const VS_FIXEDFILEINFO* Fixed() const {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(m_data.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
            return nullptr;
        }
        return static_cast<const VS_FIXEDFILEINFO*>(value);
    }
    // A text of the string table the translation table names first; empty
    // when there is none.
    std::wstring Text(const wchar_t* name) const {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(m_data.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < 4) {
            return {};
        }
        const auto* translation = static_cast<const WORD*>(value);
        wchar_t query[64] = {};
        swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1], name);
        if (!VerQueryValueW(m_data.data(), query, &value, &length) || length == 0) return {};
        return static_cast<const wchar_t*>(value);
    }

private:
    std::vector<uint8_t> m_data;
};

TEST(VersionResources, EveryShippedBinaryCarriesTheProjectVersion) {
    const std::wstring folder = Folder();
    const FixedVersion expected = ProjectFixedVersion();
    const std::wstring version = Widen(LEXSTORE_VERSION);
    for (const Shipped& shipped : kShipped) {
        const std::wstring file = shipped.file;
        SCOPED_TRACE(std::string(file.begin(), file.end()));
        const VersionInfo info(folder + file);
        const VS_FIXEDFILEINFO* fixed = info.Present() ? info.Fixed() : nullptr;
        if (fixed == nullptr) {
            ADD_FAILURE() << "no version resource";
            continue;
        }
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed->dwFileVersionMS, expected.high);
        EXPECT_EQ(fixed->dwFileVersionLS, expected.low);
        EXPECT_EQ(fixed->dwProductVersionMS, expected.high);
        EXPECT_EQ(fixed->dwProductVersionLS, expected.low);
        EXPECT_EQ(fixed->dwFileType, shipped.fileType);

        EXPECT_EQ(info.Text(L"FileVersion"), version);
        EXPECT_EQ(info.Text(L"ProductVersion"), version);
        EXPECT_EQ(info.Text(L"ProductName"), L"lexstore");
        EXPECT_EQ(info.Text(L"OriginalFilename"), file);
        EXPECT_EQ(info.Text(L"InternalName"), file.substr(0, file.find(L'.')));
        EXPECT_FALSE(info.Text(L"FileDescription").empty());
    }
}

}  // namespace
