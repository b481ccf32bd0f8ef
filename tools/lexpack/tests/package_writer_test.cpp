/*
 * Tests WritePackage end to end: the exact bytes of a one-entry archive, a round trip through the
 * installer's PackageReader, refusal of each kind of bad source with the old archive left alone,
 * and the order of file operations seen through a noting wrapper and a failing file system.
 * Helpers write source files into a TempDir, build entries from them and read whole files back to
 * compare. Each test and each refusal case uses its own TempDir, so nothing carries over between
 * them.
 */
#include "lexpack/package_writer.h"

#include "common/utf.h"
#include "engine/package/package_reader.h"
#include "platform/platform.h"
#include "support/crash_file_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace lexpack {
namespace {

using lexstore::platform::FileAccess;
using lexstore::platform::FileCreation;
using lexstore::platform::FileShare;
using lexstore::testing::TempDir;
using lexstore::tools::Utf16ToUtf8;

// Binary mode keeps bytes such as '\xFF' or '\r' as they are, and a file that cannot be opened
// reads as empty.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes bytes to file in dir and names the entry after that file, so its name and extension
// follow the file name while date and display take the given values.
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
        // size goes in as the buffer's room and comes back as the bytes filled, which is how much
        // is appended.
        uint32_t size = sizeof buffer;
        const int result = reader.ReadBlock(index, buffer, &size);
        if (result == lexsetup::PackageReader::kError) return "(read failed)";
        copied.append(buffer, size);
        // The last block's bytes are appended before returning, so an entry's tail and an empty
        // entry both come out whole.
        if (result == lexsetup::PackageReader::kLastBlock) return copied;
    }
}

TEST(PackageWriter, WritesTheFormatByteForByte) {
    TempDir dir;
    std::string error;
    // One entry of the three bytes "xyz", with date text "1" and display name "A".
    ASSERT_TRUE(WritePackage({Source(dir, "a.dic", "xyz", u"1", u"A")}, Utf16ToUtf8(dir.PathOf("p.dir")), &error)) << error;

    // Laid out by hand: header, one 184-byte record, the data.
    std::string expected("10ep", 4);
    // Appends v little-endian, low byte first: 184 becomes B8 00 00 00.
    const auto u32 = [&expected](uint32_t v) {
        for (int s = 0; s < 32; s += 8) expected += static_cast<char>(v >> s);
    };
    // 184 is the record's length, and 216 is the 4-byte magic plus seven 4-byte words plus 184,
    // the offset at which "xyz" begins.
    for (uint32_t word : {0u, 1u, 1u, 0u, 184u, 1u, 216u}) u32(word);
    // Fields are zero-padded UTF-16LE: name bytes 8 to 72 (32 units), date 72 to 104 (16),
    // extension 104 to 120 (8), display 120 to 184 (32), each holding one unit fewer than its room
    // plus a terminating zero, the limits the refusal test checks.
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
    // 5000 bytes take several 2048-byte reads, the empty entry reads nothing, and 4096 bytes fill
    // exactly two blocks.
    const std::vector<std::string> contents = {std::string(5000, 'a'), "", "b", std::string(4096, '\xFF')};
    for (size_t i = 0; i < contents.size(); ++i) {
        std::string data = contents[i];
        // Every seventh byte gets a value from the entry's number and the position, so data copied
        // from the wrong entry or offset would not match.
        for (size_t k = 0; k < data.size(); k += 7) data[k] = static_cast<char>(i * 31 + k);
        sources.push_back(Source(dir, "Dict" + std::to_string(i) + ".DIC", data));
    }
    sources[1].name = u"\u82F1\u6C49\u8BCD\u5178";  // names beyond ASCII
    sources[1].extension = u".dip";
    // Each field at one unit below its room: 15 date units, 31 display and name units, and
    // ".abcdef" as a 7-unit extension.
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
    // NameAfterFile keeps the file's own case: "Dict0.DIC" gives "Dict0" and ".DIC".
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
    // Each case spoils only the second of two sources, so the first valid entry must not get
    // written either.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<PackageSource> sources = {Source(dir, "first.dic", "1"), Source(dir, "second.dic", "2")};
        // The duplicate case makes the second entry FIRST.Dic, which differs from first.dic only
        // in case, and it is still refused.
        c.spoil(sources);
        // An archive already sits at the output, and it must read "old archive" afterwards.
        const std::u16string output = dir.WriteFile("p.dir", "old archive");
        std::string error;
        EXPECT_FALSE(WritePackage(sources, Utf16ToUtf8(output), &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(ReadAll(dir.Path() / "p.dir"), "old archive");
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "p.dir.partial"));
    }
}

// The system's files, noting what is done to each file: "n" created new,
// "o" opened otherwise, "w" a write, "s" a sync, "c" the close.
class NotingFiles final : public lexstore::platform::FileSystemWrapper {
public:
    // Per path, the letters of what was done to it, in order.
    std::map<std::u16string, std::string> steps;

    Handle Open(const char16_t* path, FileAccess access, FileShare share, FileCreation creation) override {
        const Handle file = FileSystemWrapper::Open(path, access, share, creation);
        if (file != kNoHandle) {
            // Write, Sync and Close receive only the handle, so the path is remembered here to
            // note them under the right file.
            m_paths[file] = path;
            // Only opens that succeed are noted.
            steps[path] += creation == FileCreation::CreateNew ? "n" : "o";
        }
        return file;
    }
    bool Write(Handle file, const void* data, uint32_t length, uint32_t* written) override {
        Note(file, "w");
        return FileSystemWrapper::Write(file, data, length, written);
    }
    bool Sync(Handle file) override {
        Note(file, "s");
        return FileSystemWrapper::Sync(file);
    }
    void Close(Handle file) override {
        Note(file, "c");
        FileSystemWrapper::Close(file);
    }

private:
    void Note(Handle file, const char* step) {
        std::string& noted = steps[m_paths[file]];
        // A run of writes is one step.
        if (!(step[0] == 'w' && !noted.empty() && noted.back() == 'w')) noted += step;
    }

    std::map<Handle, std::u16string> m_paths;
};

// The archive is written into a new file of this run's own beside it, made
// lasting on the disk, and only then takes the archive's name: a file named
// like a temporary is never written over, and nothing is left beside.
TEST(PackageWriter, WritesThroughATemporaryOfItsOwnThatIsSyncedFirst) {
    TempDir dir;
    // 100000 bytes make many writes, which Note records as a single "w".
    const std::vector<PackageSource> sources = {Source(dir, "first.dic", std::string(100000, 'f'))};
    dir.WriteFile("p.dir", "old archive");
    // A file already bearing a name like a temporary's, which must come through untouched.
    dir.WriteFile("p.dir.partial", "the user's own file");
    NotingFiles files;
    std::string error;
    ASSERT_TRUE(WritePackage(sources, Utf16ToUtf8(dir.PathOf("p.dir")), &error, files)) << error;
    std::u16string written;
    for (const auto& [path, steps] : files.steps) {
        if (steps.find('w') != std::string::npos) {
            EXPECT_TRUE(written.empty()) << "a second file was written";
            written = path;
            // "nwsc": created new so that no existing file is written over, written, synced before
            // it is closed, and closed before it takes the archive's name.
            EXPECT_EQ(steps, "nwsc");
        }
    }
    const std::filesystem::path temporary(written);
    EXPECT_EQ(temporary.parent_path(), dir.Path());
    EXPECT_NE(temporary.filename(), "p.dir");
    // The temporary is gone once it has been renamed into place.
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_EQ(ReadAll(dir.Path() / "p.dir.partial"), "the user's own file");
    lexsetup::PackageReader reader;
    EXPECT_TRUE(reader.Open(dir.PathOf("p.dir")));
    // first.dic, p.dir and p.dir.partial, with nothing left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3);  // source, archive, user's file
}

// Every write and sync of the archive fails in turn, as on a full disk: the
// archive there before is left as it was, or the new one is there whole,
// and no temporary stays behind.
TEST(PackageWriter, AWriteThatFailsAnywhereLeavesTheOldArchive) {
    TempDir dir;
    const std::vector<PackageSource> sources = {Source(dir, "first.dic", std::string(100000, 'f')),
                                                Source(dir, "second.dic", "2")};
    dir.WriteFile("p.dir", "old archive");
    uint32_t changes = 0;
    {
        lexstore::testing::CrashFileSystem counting;
        // FailFrom(0) lets this run succeed, and it is run only to count the changes a whole write
        // makes.
        counting.FailFrom(0);
        std::string error;
        // The counting run writes q.dir so that p.dir keeps the old archive for the runs below.
        ASSERT_TRUE(WritePackage(sources, Utf16ToUtf8(dir.PathOf("q.dir")), &error, counting)) << error;
        changes = counting.Changes();
    }
    ASSERT_GE(changes, 3u);  // the header, the data and the sync at least
    for (uint32_t cut = 1; cut <= changes; ++cut) {
        SCOPED_TRACE(cut);
        lexstore::testing::CrashFileSystem failing;
        failing.FailFrom(cut);
        std::string error;
        const bool written = WritePackage(sources, Utf16ToUtf8(dir.PathOf("p.dir")), &error, failing);
        // Only the sync of the folder comes after the archive took its name.
        EXPECT_EQ(written, cut == changes);
        lexsetup::PackageReader reader;
        // On success the new archive must open in the reader; otherwise the old bytes must still
        // be there.
        EXPECT_TRUE(written ? reader.Open(dir.PathOf("p.dir")) : ReadAll(dir.Path() / "p.dir") == "old archive");
        // first.dic, second.dic, q.dir from the counting run, and p.dir: no temporary is left.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 4);  // sources, archives
    }
}

}  // namespace
}  // namespace lexpack
