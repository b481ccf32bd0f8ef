/*
 * Tests PackageReader against archives that RawArchive builds byte by byte, writes into a TempDir
 * and opens by path. CopyEntry drives SeekEntry and then ReadBlock the way the installer copies.
 * It records each block's size and result, so a case compares the whole sequence of calls and not
 * just the bytes. The cases cover block splitting, both format markers, record size, empty tables,
 * texts that fill their fields, unsafe entry names, and indexes or positions outside the table.
 */
#include "engine/package/package_reader.h"

#include "engine/package/tests/archive_bytes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace lexsetup {
namespace {

using lexsetup::testing::RawArchive;
using lexsetup::testing::Entry;
using lexsetup::testing::RawEntry;
using lexstore::testing::TempDir;
using Failure = PackageReader::Failure;

// One ReadBlock call as seen from outside: the size left in place and the result code, compared as
// a whole by EXPECT_EQ.
struct Block {
    uint32_t size;
    int result;
    bool operator==(const Block&) const = default;
};

// Lets gtest print a Block readably when a sequence of blocks differs.
std::ostream& operator<<(std::ostream& out, const Block& block) {
    return out << "{" << block.size << ", " << block.result << "}";
}

// Copies entry index as the installation pass does: 2048-byte blocks until
// a block is not followed by more.
std::vector<Block> CopyEntry(PackageReader& reader, int32_t index, std::string* copied) {
    std::vector<Block> blocks;
    // When the seek fails, the empty vector is the result a case compares against.
    if (!reader.SeekEntry(index)) return blocks;
    int result = PackageReader::kMoreData;
    // The cap of 10 blocks keeps a reader that keeps answering kMoreData from looping forever; no
    // case expects more than 3.
    while (result == PackageReader::kMoreData && blocks.size() < 10) {
        char buffer[2048];
        uint32_t size = sizeof buffer;
        result = reader.ReadBlock(index, buffer, &size);
        // On kError the size is recorded as 0, so the expected list does not depend on what
        // ReadBlock leaves in size after a failure.
        blocks.push_back({result == PackageReader::kError ? 0 : size, result});
        if (result != PackageReader::kError) copied->append(buffer, size);
    }
    return blocks;
}

// The bytes cycle through 251 values from seed. 2048 mod 251 is 40, so a block taken one block off
// shows different bytes, and different seeds keep neighbouring entries apart.
std::string Pattern(size_t size, char seed) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(seed + i % 251);
    return data;
}

TEST(PackageReader, CopiesEntriesInBlocksOf2048) {
    struct Case {
        const char* what;
        size_t stored;                      // bytes present in the file
        std::optional<uint32_t> claimed;    // the record's size, when it differs
        std::vector<Block> blocks;
    };
    // For 2×2048+904 bytes, two reads return kMoreData, then position+2048 passes the end and size
    // becomes 904 with kLastBlock. For 4096, the second read meets the end exactly, and the >=
    // test makes it the last block instead of needing an empty third. For 5000 claimed over 3000
    // stored, the second read asks 2048 but only 952 bytes remain, so got differs and the result
    // is kError.
    const Case cases[] = {
        {"two full blocks and a part", 2 * 2048 + 904, {}, {{2048, 1}, {2048, 1}, {904, 0}}},
        {"exactly two blocks", 4096, {}, {{2048, 1}, {2048, 0}}},
        {"empty entry", 0, {}, {{0, 0}}},
        {"one byte", 1, {}, {{1, 0}}},
        {"range past the end of the file", 3000, 5000, {{2048, 1}, {0, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        RawArchive archive;
        // Entries before and after, so offsets other than 0 are exercised and
        // a read that overshoots would pick up foreign bytes.
        archive.entries.push_back(Entry(u"before", Pattern(777, 'b')));
        archive.entries.push_back(Entry(u"probe", Pattern(c.stored, 'p')));
        // An empty claimed keeps the record's real size.
        archive.entries.back().dataSize = c.claimed;
        // With a claimed size, no entry follows, so the probe's bytes run to the end of the file
        // and the over-long read comes up short.
        if (!c.claimed) archive.entries.push_back(Entry(u"after", Pattern(100, 'a')));
        PackageReader reader;
        ASSERT_TRUE(reader.Open(dir.WriteFile("pkg.dir", archive.Bytes())));
        std::string copied;
        EXPECT_EQ(CopyEntry(reader, 1, &copied), c.blocks);
        // Bytes are compared only when the size is true; in the error case they hold just the
        // first block.
        if (!c.claimed) {
            EXPECT_EQ(copied, archive.entries[1].data);
        }
        copied.clear();
        // Reading entry 0 after entry 1 checks that SeekEntry can go back to an earlier entry and
        // that its bytes come out whole.
        CopyEntry(reader, 0, &copied);  // the reader copes with any order
        EXPECT_EQ(copied, archive.entries[0].data);
    }
}

TEST(PackageReader, AcceptsEitherFormatMarker) {
    struct Case {
        uint32_t magic, tagA, tagB;
        bool accepted;
    };
    // An archive is accepted only with magic 0x70653031 and at least one marker equal to 1. The
    // byte-swapped magic is refused even with both markers right.
    const Case cases[] = {
        {0x70653031, 1, 7, true},  {0x70653031, 2, 1, true},  {0x70653031, 1, 1, true},
        {0x70653031, 2, 2, false}, {0x70653031, 0, 0, false}, {0x31306570, 1, 1, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.magic << " " << c.tagA << "/" << c.tagB);
        RawArchive archive;
        archive.magic = c.magic;
        archive.formatTagA = c.tagA;
        archive.formatTagB = c.tagB;
        archive.entries.push_back(Entry(u"entry", "x"));
        PackageReader reader;
        EXPECT_EQ(reader.Open(dir.WriteFile("pkg.dir", archive.Bytes())), c.accepted);
        // A refused format reports UnknownFormat and leaves the reader closed, because Fail closes
        // it.
        EXPECT_EQ(reader.LastFailure(), c.accepted ? Failure::None : Failure::UnknownFormat);
        EXPECT_EQ(reader.IsOpen(), c.accepted);
    }
}

TEST(PackageReader, RefusesFilesThatAreNoArchive) {
    TempDir dir;
    struct Case {
        const char* what;
        std::u16string path;
        Failure failure;
    };
    RawArchive countTooLarge;
    countTooLarge.entries.push_back(Entry(u"entry", "abc"));
    // The file holds 32 + 184 + 3 = 219 bytes, so 187 follow the header. Three records need 552,
    // so the table check fails.
    countTooLarge.recordCount = 3;  // a record and 3 data bytes are there, not 3 records
    RawArchive countHuge;
    // Open computes 0xFFFFFFFF × 184 in 64 bits, so the product stays far above the 0 bytes after
    // this 32-byte header instead of wrapping to something small.
    countHuge.recordCount = 0xFFFFFFFF;
    const Case cases[] = {
        {"empty path", u"", Failure::EmptyPath},
        {"no file", dir.PathOf("none.dir"), Failure::CannotOpen},
        {"a folder", dir.MakeFolder("folder.dir"), Failure::CannotOpen},
        {"empty file", dir.WriteFile("empty.dir", ""), Failure::ShortHeader},
        {"31 bytes", dir.WriteFile("short.dir", RawArchive().Bytes().substr(0, 31)), Failure::ShortHeader},
        {"table larger than the file", dir.WriteFile("count.dir", countTooLarge.Bytes()), Failure::TableOutsideFile},
        {"count of 2^32-1", dir.WriteFile("huge.dir", countHuge.Bytes()), Failure::TableOutsideFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageReader reader;
        EXPECT_FALSE(reader.Open(c.path));
        EXPECT_EQ(reader.LastFailure(), c.failure);
        // Every failure ends with the reader closed and its record table empty, since Fail calls
        // Close.
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_TRUE(reader.Records().empty());
    }
}

TEST(PackageReader, TakesOnlyRecordsOf184Bytes) {
    TempDir dir;
    // 183 and 185 sit one byte either side of the only accepted size, 368 is two records' worth,
    // and 0 and 8 are far short. The builder pads or cuts each record to recordSize, so the file
    // agrees with its header in every case.
    for (const uint32_t recordSize : {184u, 0u, 8u, 183u, 185u, 368u}) {
        SCOPED_TRACE(recordSize);
        RawArchive archive;
        archive.recordSize = recordSize;
        archive.entries.push_back(Entry(u"entry", "abc"));
        PackageReader reader;
        const bool opened = reader.Open(dir.WriteFile("pkg.dir", archive.Bytes()));
        EXPECT_EQ(opened, recordSize == 184);
        EXPECT_EQ(reader.LastFailure(), opened ? Failure::None : Failure::BadRecordSize);
    }
}

TEST(PackageReader, ReadsAnEmptyTable) {
    TempDir dir;
    PackageReader reader;
    ASSERT_TRUE(reader.Open(dir.WriteFile("pkg.dir", RawArchive().Bytes())));
    EXPECT_TRUE(reader.Records().empty());
    // An archive with no entries opens, and index 0 is already outside its table.
    EXPECT_FALSE(reader.SeekEntry(0));
}

TEST(PackageReader, TextsThatFillTheirFieldEndAtItsWidth) {
    TempDir dir;
    RawArchive archive;
    // Every field full, no NUL anywhere: each text must stop at its own width.
    RawEntry full = Entry(std::u16string(40, u'n'), "x", u".abcdefghij");
    full.dateText = std::u16string(20, u'2');
    full.displayName = std::u16string(40, u'D');
    archive.entries.push_back(full);
    RawEntry small = Entry(u"short", "", u".dip");
    small.dateText = u"d";
    // A unit above 0xFF checks that both of its bytes are read back.
    small.displayName = u"\u8BCD";
    archive.entries.push_back(small);
    PackageReader reader;
    ASSERT_TRUE(reader.Open(dir.WriteFile("pkg.dir", archive.Bytes())));
    ASSERT_EQ(reader.Records().size(), 2u);
    const PackageRecord& fullRecord = reader.Records()[0];
    EXPECT_EQ(fullRecord.name, std::u16string(32, u'n'));
    EXPECT_EQ(fullRecord.dateText, std::u16string(16, u'2'));
    EXPECT_EQ(fullRecord.extension, u".abcdefg");
    EXPECT_EQ(fullRecord.displayName, std::u16string(32, u'D'));
    const PackageRecord& smallRecord = reader.Records()[1];
    EXPECT_EQ(smallRecord.name, u"short");
    EXPECT_EQ(smallRecord.extension, u".dip");
    EXPECT_EQ(smallRecord.dateText, u"d");
    EXPECT_EQ(smallRecord.displayName, u"\u8BCD");
}

TEST(PackageReader, RefusesNamesThatCouldLeaveTheDictionaryFolder) {
    struct Case {
        std::u16string name, extension;
    };
    // These cases cover separators, drive and stream colons, names of only dots or spaces, the
    // empty name, and device names in any case, with a trailing space or with an extension. They
    // also cover reserved characters, control units below 0x20, and 0x7F.
    const Case refused[] = {
        {u"..\\evil", u".dic"}, {u"sub/evil", u".dic"},   {u"c:evil", u".dic"},  {u"evil", u".dic:stream"},
        {u"..", u""},           {u".", u""},              {u".", u"."},          {u"...", u""},
        {u"", u".dic"},         {u" ", u".dic"},          {u"con", u".dic"},     {u"NUL", u""},
        {u"Lpt1", u".dip"},     {u"com9 ", u".dic"},      {u"aux.old", u".dic"}, {u"a<b", u".dic"},
        {u"a>b", u".dic"},      {u"a\"b", u".dic"},       {u"a|b", u".dic"},     {u"a?", u".dic"},
        {u"a*", u".dic"},       {u"tab\tname", u".dic"},  {u"nl\n", u".dic"},    {u"x", u".di\x1F"},
        {u"del\x7F", u".dic"},  {u"x", u"\\..\\..\\y"},
    };
    // These cases cover non-ASCII letters, upper-case extensions, a dot inside or at the start of
    // the name, names that only begin like a device (console, com10), an empty extension and an
    // inner space.
    const Case accepted[] = {
        {u"\u82F1\u6C49", u".dic"}, {u"\u00C4rger", u".DIC"}, {u"a.b", u".dic"},   {u".hidden", u".dic"},
        {u"console", u".dic"},      {u"com10", u".dic"},       {u"x", u""},        {u"my dict", u".dip"},
    };
    TempDir dir;
    const auto opens = [&dir](const Case& c) {
        RawArchive archive;
        // A safe entry comes first, so a refusal shows that every record is checked, not just the
        // first.
        archive.entries.push_back(Entry(u"fine", "ok"));
        archive.entries.push_back(Entry(c.name, "data", c.extension));
        PackageReader reader;
        const bool opened = reader.Open(dir.WriteFile("pkg.dir", archive.Bytes()));
        EXPECT_EQ(reader.LastFailure(), opened ? Failure::None : Failure::UnsafeName);
        return opened;
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(opens(c)) << std::string(c.name.begin(), c.name.end());
    }
    for (const Case& c : accepted) {
        EXPECT_TRUE(opens(c)) << std::string(c.name.begin(), c.name.end());
    }
}

// Windows drops dots and spaces at the end of a file name, so these would
// open another file than the one they spell.
TEST(PackageReader, RefusesNamesThatWindowsWouldChange) {
    struct Case {
        std::u16string name, extension;
        bool accepted;
    };
    // Only a dot or space at the end of the name or of the extension is refused. " keep" with ".d
    // ic" passes because its spaces are leading or inner.
    const Case cases[] = {
        {u"keep", u".dic.", false}, {u"keep", u".dic ", false}, {u"keep.", u".dic", false},
        {u"keep ", u".dic", false}, {u"keep", u".", false},     {u"keep.", u"", false},
        {u"keep", u".dic", true},   {u"ke.ep", u".dic", true},  {u" keep", u".d ic", true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        RawArchive archive;
        archive.entries.push_back(Entry(c.name, "data", c.extension));
        PackageReader reader;
        EXPECT_EQ(reader.Open(dir.WriteFile("pkg.dir", archive.Bytes())), c.accepted)
            << "\"" << std::string(c.name.begin(), c.name.end()) << std::string(c.extension.begin(), c.extension.end())
            << "\"";
        EXPECT_EQ(reader.LastFailure(), c.accepted ? Failure::None : Failure::UnsafeName);
    }
}

TEST(PackageReader, RefusesIndexesAndPositionsOutsideTheTable) {
    TempDir dir;
    RawArchive archive;
    archive.entries.push_back(Entry(u"entry", "abc"));
    archive.entries.push_back(Entry(u"far", ""));
    // The data base is 32 + 3×184, so entry 1 starts exactly at 0x80000000 and fails the seek
    // limit. Entry 2 starts 16 bytes lower and seeks successfully, far past the file's end.
    archive.entries.back().dataOffset = 0x80000000u - 32 - 3 * 184;
    archive.entries.push_back(Entry(u"below", ""));
    archive.entries.back().dataOffset = 0x7FFFFFF0u - 32 - 3 * 184;
    const std::u16string path = dir.WriteFile("pkg.dir", archive.Bytes());
    PackageReader reader;
    char buffer[16];
    uint32_t size = sizeof buffer;
    // Without an open file, IsValidIndex fails before any read.
    EXPECT_EQ(reader.ReadBlock(0, buffer, &size), PackageReader::kError);  // not open
    ASSERT_TRUE(reader.Open(path));
    EXPECT_FALSE(reader.SeekEntry(-1));
    EXPECT_FALSE(reader.SeekEntry(3));
    EXPECT_EQ(reader.ReadBlock(3, buffer, &size), PackageReader::kError);
    EXPECT_FALSE(reader.SeekEntry(1));  // starts at 2 GiB, where seeks end
    ASSERT_TRUE(reader.SeekEntry(2));   // an empty entry far past the end of the file
    size = sizeof buffer;
    // Entry 2 is empty, so the position equals its end, size is cut to 0, and a zero-byte read
    // completes the entry.
    EXPECT_EQ(reader.ReadBlock(2, buffer, &size), PackageReader::kLastBlock);
    EXPECT_EQ(size, 0u);
    // Reading entry 0 from a position past its end is an error, never a
    // block of a wrapped-around size.
    size = sizeof buffer;
    // The position 0x7FFFFFF0 lies past entry 0's end at 584 + 3 = 587, so the check that the
    // position is past the end gives kError.
    EXPECT_EQ(reader.ReadBlock(0, buffer, &size), PackageReader::kError);
    reader.Close();
    // Close empties the records, so index 0 is no longer valid.
    EXPECT_FALSE(reader.SeekEntry(0));
    EXPECT_TRUE(reader.Path().empty());
}

}  // namespace
}  // namespace lexsetup
