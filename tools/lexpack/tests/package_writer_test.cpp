#include "package_writer.h"

#include "package_reader.h"
#include "temp_dir.h"
#include "utf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lexpack {
namespace {

using lexstore::testing::TempDir;
using lexstore::tools::Utf16ToUtf8;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

PackageSource Source(const TempDir& dir, const std::string& file, const std::string& bytes,
                     std::u16string date = u"2024-05-01", std::u16string display = u"Display") {
    PackageSource source;
    source.path = Utf16ToUtf8(dir.WriteFile(file, bytes));
    NameAfterFile(&source);
    source.dateText = std::move(date);
    source.displayName = std::move(display);
    return source;
}

// The whole copy of an entry, through the installer's reader.
std::string CopyEntry(lexsetup::PackageReader& reader, int32_t index) {
    std::string copied;
    if (!reader.SeekEntry(index)) return "(seek failed)";
    for (;;) {
        char buffer[2048];
        uint32_t size = sizeof buffer;
        const int result = reader.ReadBlock(index, buffer, &size);
        if (result == lexsetup::PackageReader::kError) return "(read failed)";
        copied.append(buffer, size);
        if (result == lexsetup::PackageReader::kLastBlock) return copied;
    }
}

TEST(PackageWriter, WritesTheFormatByteForByte) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WritePackage({Source(dir, "a.dic", "xyz", u"1", u"A")}, Utf16ToUtf8(dir.PathOf("p.dir")), &error)) << error;

    // Laid out by hand: header, one 184-byte record, the data.
    std::string expected("10ep", 4);
    const auto u32 = [&expected](uint32_t v) {
        for (int s = 0; s < 32; s += 8) expected += static_cast<char>(v >> s);
    };
    for (uint32_t word : {0u, 1u, 1u, 0u, 184u, 1u, 216u}) u32(word);
    std::string record(184, '\0');
    record.replace(0, 8, std::string("\0\0\0\0\3\0\0\0", 8));  // offset 0, size 3
    record.replace(8, 2, std::string("a\0", 2));                // name
    record.replace(72, 2, std::string("1\0", 2));               // date text
    record.replace(104, 8, std::string(".\0d\0i\0c\0", 8));     // extension
    record.replace(120, 2, std::string("A\0", 2));              // display name
    expected += record + "xyz";
    EXPECT_EQ(ReadAll(dir.Path() / "p.dir"), expected);
}

TEST(PackageWriter, WhatItWritesTheReaderReadsBack) {
    TempDir dir;
    std::vector<PackageSource> sources;
    const std::vector<std::string> contents = {std::string(5000, 'a'), "", "b", std::string(4096, '\xFF')};
    for (size_t i = 0; i < contents.size(); ++i) {
        std::string data = contents[i];
        for (size_t k = 0; k < data.size(); k += 7) data[k] = static_cast<char>(i * 31 + k);
        sources.push_back(Source(dir, "Dict" + std::to_string(i) + ".DIC", data));
    }
    sources[1].name = u"\u82F1\u6C49\u8BCD\u5178";  // names beyond ASCII
    sources[1].extension = u".dip";
    sources[2].dateText = std::u16string(15, u'9');      // every field at its longest
    sources[2].displayName = std::u16string(31, u'\u00E9');
    sources[2].name = std::u16string(31, u'N');
    sources[2].extension = u".abcdef";
    const std::string archive = Utf16ToUtf8(dir.PathOf("p.dir"));
    std::string error;
    ASSERT_TRUE(WritePackage(sources, archive, &error)) << error;

    lexsetup::PackageReader reader;
    ASSERT_TRUE(reader.Open(dir.PathOf("p.dir")));
    ASSERT_EQ(reader.Records().size(), sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(i);
        const lexsetup::PackageRecord& record = reader.Records()[i];
        EXPECT_EQ(record.name, sources[i].name);
        EXPECT_EQ(record.extension, sources[i].extension);
        EXPECT_EQ(record.dateText, sources[i].dateText);
        EXPECT_EQ(record.displayName, sources[i].displayName);
        EXPECT_EQ(CopyEntry(reader, static_cast<int32_t>(i)), ReadAll(lexstore::tools::PathFromUtf8(sources[i].path)));
    }
    EXPECT_EQ(reader.Records()[0].name, u"Dict0");  // the file's own name, case kept
    EXPECT_EQ(reader.Records()[0].extension, u".DIC");
}

TEST(PackageWriter, RefusesWhatDoesNotFitAndWritesNothing) {
    struct Case {
        const char* what;
        void (*spoil)(std::vector<PackageSource>&);
        const char* message;
    };
    const Case cases[] = {
        {"name of 32 units", [](auto& s) { s[1].name = std::u16string(32, u'n'); }, "the name"},
        {"date of 16 units", [](auto& s) { s[1].dateText = u"2024-05-01 12:00"; }, "the date text"},
        {"extension of 8 units", [](auto& s) { s[1].extension = u".toolong"; }, "the extension"},
        {"display name of 32 units", [](auto& s) { s[1].displayName = std::u16string(32, u'd'); }, "the display name"},
        {"path in the name", [](auto& s) { s[1].name = u"..\\up"; }, "cannot be installed"},
        {"device name", [](auto& s) { s[1].name = u"nul"; }, "cannot be installed"},
        {"same installed file", [](auto& s) { s[1].name = u"FIRST"; s[1].extension = u".Dic"; }, "a second entry"},
        {"missing file", [](auto& s) { s[1].path += ".gone"; }, ".gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<PackageSource> sources = {Source(dir, "first.dic", "1"), Source(dir, "second.dic", "2")};
        c.spoil(sources);
        const std::u16string output = dir.WriteFile("p.dir", "old archive");
        std::string error;
        EXPECT_FALSE(WritePackage(sources, Utf16ToUtf8(output), &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(ReadAll(dir.Path() / "p.dir"), "old archive");
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "p.dir.partial"));
    }
}

}  // namespace
}  // namespace lexpack
