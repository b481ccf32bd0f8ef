/*
 * Builds dictionary images with the compiler, reads and rewrites their headers, stores them as
 * files in a temporary directory, and tells whether this process still holds a file open. Compile
 * and CompileIp turn a compiler error into a failed expectation but still return the vector, so a
 * test goes on with whatever it holds.
 */
#include "general/tests/dictionary_fixture.h"

#include "format/crc.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

namespace lexstore::testing {

lexbuild::SourceEntry TextEntry(const std::u16string& key, const std::u16string& text, uint32_t tag) {
    lexbuild::SourceEntry entry {key, tag, {}};
    // The text is stored as UTF-16 little-endian bytes, low byte first and with no terminator:
    // u"sour" gives 8 bytes.
    for (char16_t unit : text) {
        entry.content.push_back(static_cast<uint8_t>(unit));
        entry.content.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return entry;
}

std::vector<uint8_t> Compile(const std::vector<lexbuild::SourceEntry>& entries,
                             const lexbuild::BuildOptions& options) {
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(lexbuild::BuildDictionary(entries, options, &file, &error)) << error;
    return file;
}

std::vector<uint8_t> CompileIp(const std::vector<lexbuild::IpRange>& ranges,
                               const lexbuild::BuildOptions& options) {
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(lexbuild::BuildIpDictionary(ranges, options, &file, &error)) << error;
    return file;
}

DictionaryHeader HeaderOf(const std::vector<uint8_t>& file) { return ParseHeader(file.data()); }

void PutHeader(std::vector<uint8_t>& file, const DictionaryHeader& header) {
    WriteHeader(header, file.data());
}

void Resign(std::vector<uint8_t>& file) {
    DictionaryHeader header = HeaderOf(file);
    // The checksum covers the bytes from kChecksumStart up to the image base, cut at the file's
    // end, so a shortened file is still signed over what it has.
    const uint64_t end = std::min<uint64_t>(header.ImageBase(), file.size());
    header.checksum = Crc16Arc(file.data() + kChecksumStart, static_cast<size_t>(end - kChecksumStart));
    PutHeader(file, header);
}

std::u16string WriteDictionary(const TempDir& dir, const std::string& name,
                               const std::vector<uint8_t>& file) {
    return dir.WriteFile(name, std::string(file.begin(), file.end()));
}

bool FileIsUnused(const std::u16string& path) {
#ifdef _WIN32
    // Only an open that shares nothing fails while another handle is open.
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()),
                                GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
#else
    // Each entry of /proc/self/fd is a link to a file this process holds open. A link that cannot
    // be read yields an empty path and matches nothing.
    const std::filesystem::path target = std::filesystem::canonical(std::filesystem::path(path));
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path(), ignored) == target) return false;
    }
    return true;
#endif
}

}  // namespace lexstore::testing
