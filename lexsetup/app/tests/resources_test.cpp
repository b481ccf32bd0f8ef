// Reads the resources compiled into lexsetup.exe, which the build puts beside
// this test, and checks them against what the wizard and the system expect.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Loads the installer as a data file, so its resources can be read without its code running; every
// test fails at once if the installer is not beside the test.
class InstallerResources : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring installer = path;
        // Keeps the test's own path up to its last separator; a path with no separator leaves just
        // the installer's name, because npos plus one wraps to zero.
        installer = installer.substr(0, installer.find_last_of(L"\\/") + 1) + L"lexsetup.exe";
        m_module = LoadLibraryExW(installer.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m_module, nullptr);
    }
    void TearDown() override {
        if (m_module != nullptr) FreeLibrary(m_module);
    }

    // A missing resource gives an empty vector; otherwise its bytes are copied out of the loaded
    // module.
    std::vector<uint8_t> Resource(const wchar_t* type, const wchar_t* name) const {
        const HRSRC found = FindResourceW(m_module, name, type);
        if (found == nullptr) return {};
        const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(m_module, found)));
        return std::vector<uint8_t>(bytes, bytes + SizeofResource(m_module, found));
    }

    HMODULE m_module = nullptr;
};

// Reads a dialog template field by field.
class TemplateReader {
public:
    // Reads values in the machine's byte order at a running offset. A read past the end yields
    // zero but still advances the offset, so parsing goes on without touching memory beyond the
    // bytes, and Overran reports the overrun afterwards.
    explicit TemplateReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

    uint16_t Word() { return Read<uint16_t>(); }
    uint32_t Dword() { return Read<uint32_t>(); }
    int16_t Short() { return Read<int16_t>(); }
    uint8_t Byte() { return Read<uint8_t>(); }
    // A string, or an ordinal written as "#n".
    std::u16string NameOrOrdinal() {
        // An ordinal is the word 0xFFFF followed by its number, so FFFF 0080 reads as "#128"; a
        // first word of zero reads as an empty string, meaning none.
        if (Peek() == 0xFFFF) {
            Word();
            const std::string number = std::to_string(Word());
            return u"#" + std::u16string(number.begin(), number.end());
        }
        return String();
    }
    std::u16string String() {
        std::u16string text;
        while (const uint16_t unit = Word()) text += static_cast<char16_t>(unit);
        return text;
    }
    // Rounds the offset up to a multiple of four: 5 becomes 8, and 8 stays 8.
    void AlignToDword() { m_offset = (m_offset + 3) & ~size_t {3}; }
    void Skip(size_t bytes) { m_offset += bytes; }
    bool Overran() const { return m_offset > m_bytes.size(); }

private:
    uint16_t Peek() const {
        uint16_t value = 0;
        if (m_offset + 2 <= m_bytes.size()) std::memcpy(&value, m_bytes.data() + m_offset, 2);
        return value;
    }
    template <typename T>
    T Read() {
        T value {};
        if (m_offset + sizeof(T) <= m_bytes.size()) std::memcpy(&value, m_bytes.data() + m_offset, sizeof(T));
        m_offset += sizeof(T);
        return value;
    }

    const std::vector<uint8_t>& m_bytes;
    size_t m_offset = 0;
};

// The predefined control classes the template may name by ordinal.
std::u16string ClassName(const std::u16string& name) {
    if (name == u"#128") return u"button";
    if (name == u"#130") return u"static";
    if (name == u"#131") return u"listbox";
    // Lowercases ASCII letters only, by adding 32, so "Button" matches "button"; unknown ordinals
    // pass through as "#n".
    std::u16string lower;
    for (char16_t unit : name) lower += (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
    return lower;
}

// Walks the extended dialog template in stored order: the header, then its font, then each
// control, checking every field the wizard's layout relies on.
TEST_F(InstallerResources, DialogTemplateIsTheWizards) {
    const std::vector<uint8_t> bytes = Resource(MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(129));  // RT_DIALOG
    ASSERT_FALSE(bytes.empty());
    TemplateReader reader(bytes);
    EXPECT_EQ(reader.Word(), 1);       // extended template
    EXPECT_EQ(reader.Word(), 0xFFFF);
    reader.Dword();                    // help id
    EXPECT_EQ(reader.Dword(), 0u);     // no extended style
    EXPECT_EQ(reader.Dword(), 0x00C80040u);
    const uint16_t controls = reader.Word();
    EXPECT_EQ(reader.Short(), 0);
    EXPECT_EQ(reader.Short(), 0);
    EXPECT_EQ(reader.Short(), 291);
    EXPECT_EQ(reader.Short(), 81);
    EXPECT_EQ(reader.NameOrOrdinal(), u"");  // no menu
    EXPECT_EQ(reader.NameOrOrdinal(), u"");  // the standard dialog class
    EXPECT_EQ(reader.String(), u"lexsetup");
    EXPECT_EQ(reader.Word(), 9);             // points
    EXPECT_EQ(reader.Word(), 400);           // weight
    EXPECT_EQ(reader.Byte(), 0);             // not italic
    EXPECT_EQ(reader.Byte(), 0);             // character set
    EXPECT_EQ(reader.String(), u"Tahoma");

    struct Control {
        uint32_t id;
        std::u16string className;
        uint32_t style;
        int16_t x, y, width, height;
    };
    const Control expected[] = {
        {1000, u"static", 0x50020000, 10, 17, 270, 23},
        {1001, u"msctls_progress32", 0x50000001, 10, 44, 270, 9},
        {1002, u"button", 0x50010000, 176, 59, 50, 12},
        {1003, u"button", 0x50010000, 98, 59, 75, 12},
        {1004, u"button", 0x50010000, 230, 59, 50, 12},
        {1006, u"listbox", 0x50A10101, 10, 11, 270, 25},
        {1008, u"button", 0x50010003, 10, 41, 270, 10},
    };
    // The count read from the header must equal the seven expected controls, which are listed in
    // template order.
    ASSERT_EQ(controls, std::size(expected));
    for (const Control& control : expected) {
        SCOPED_TRACE(control.id);
        // Each control's record begins on a four-byte boundary of the template.
        reader.AlignToDword();
        reader.Dword();  // help id
        EXPECT_EQ(reader.Dword(), 0u);
        EXPECT_EQ(reader.Dword(), control.style);
        EXPECT_EQ(reader.Short(), control.x);
        EXPECT_EQ(reader.Short(), control.y);
        EXPECT_EQ(reader.Short(), control.width);
        EXPECT_EQ(reader.Short(), control.height);
        EXPECT_EQ(reader.Dword(), control.id);
        EXPECT_EQ(ClassName(reader.NameOrOrdinal()), control.className);
        reader.NameOrOrdinal();  // placeholder caption
        // The word gives the size of any extra creation data, which is skipped.
        reader.Skip(reader.Word());
    }
    // No read fell past the end, so the template held everything that was parsed.
    EXPECT_FALSE(reader.Overran());
}

TEST_F(InstallerResources, IconHasEverySizeAtEveryDepth) {
    // The group is a 6-byte header, whose word at offset 4 counts the images, followed by one
    // 14-byte entry per image; with nine images it is 132 bytes.
    const std::vector<uint8_t> group = Resource(MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(128));  // RT_GROUP_ICON
    ASSERT_GE(group.size(), 6u);
    uint16_t count = 0;
    std::memcpy(&count, group.data() + 4, 2);
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::vector<std::pair<int, int>> images;  // size, bits per pixel
    for (uint16_t i = 0; i < count; ++i) {
        // In an entry, bytes 0 and 1 are the width and height, the word at 6 is the bit depth and
        // the word at 12 is the id of the image resource.
        const uint8_t* entry = group.data() + 6 + 14 * i;
        uint16_t bits = 0, id = 0;
        std::memcpy(&bits, entry + 6, 2);
        std::memcpy(&id, entry + 12, 2);
        EXPECT_EQ(entry[0], entry[1]);  // square
        images.emplace_back(entry[0], bits);
        // Each image is there, with a header of its own size and depth.
        const std::vector<uint8_t> image = Resource(MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(id));  // RT_ICON
        ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER header;
        std::memcpy(&header, image.data(), sizeof header);
        EXPECT_EQ(header.biWidth, entry[0]);
        // An icon image's header counts twice the icon's height, because the colour rows and the
        // mask rows are stored together.
        EXPECT_EQ(header.biHeight, 2 * entry[0]);
        EXPECT_EQ(header.biBitCount, bits);
    }
    std::sort(images.begin(), images.end());
    // Once sorted, the pairs must be exactly the three sizes at each of the three depths, with
    // nothing extra or repeated.
    EXPECT_EQ(images, (std::vector<std::pair<int, int>> {
                          {16, 4}, {16, 8}, {16, 32}, {32, 4}, {32, 8}, {32, 32}, {48, 4}, {48, 8}, {48, 32}}));
    // The system picks the sizes the wizard asks for.
    for (const int size : {16, 32, 48}) {
        const HANDLE icon = LoadImageW(m_module, MAKEINTRESOURCEW(128), IMAGE_ICON, size, size, LR_DEFAULTCOLOR);
        EXPECT_NE(icon, nullptr) << size;
        if (icon != nullptr) DestroyIcon(static_cast<HICON>(icon));
    }
}

TEST_F(InstallerResources, StringVersionAndManifest) {
    wchar_t text[32] = {};
    // LoadStringW returns the length without the terminator, 8 for "lexsetup", and the 32-unit
    // buffer holds it whole.
    EXPECT_EQ(LoadStringW(m_module, 128, text, 32), 8);
    EXPECT_STREQ(text, L"lexsetup");

    const std::vector<uint8_t> version = Resource(MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1));  // RT_VERSION
    const uint32_t signature = 0xFEEF04BD;
    // The signature's four bytes, in memory order, must appear somewhere in the version resource.
    EXPECT_NE(std::search(version.begin(), version.end(), reinterpret_cast<const uint8_t*>(&signature),
                          reinterpret_cast<const uint8_t*>(&signature) + 4),
              version.end());

    const std::vector<uint8_t> manifest = Resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));  // RT_MANIFEST
    const std::string xml(manifest.begin(), manifest.end());
    // The architecture follows the pointer size of this test's build: 8 bytes means amd64.
    const std::string architecture = sizeof(void*) == 8 ? "amd64" : "x86";
    EXPECT_NE(xml.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(xml.find("processorArchitecture=\"" + architecture + "\" publicKeyToken=\"6595b64144ccf1df\""),
              std::string::npos);
    EXPECT_NE(xml.find("<requestedExecutionLevel level=\"requireAdministrator\""), std::string::npos);
}

}  // namespace
