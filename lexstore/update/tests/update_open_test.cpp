// Updatable stores: paths, creating, loading and validating the index file,
// the shared comparator.
#include "format/byte_order.h"
#include "format/crc.h"
#include "service/module.h"
#include "support/temp_dir.h"
#include "update/crt_random.h"
#include "update/index_format.h"
#include "update/path_analyzer.h"
#include "update/search_engine_update.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace lexstore::testing {
namespace {

// Access mask passed to Open wherever a test needs the store writable or created; the read-only
// tests pass ACCESS_READ instead.
constexpr uint32_t kReadWrite = 0xC0000000;

TEST(PathAnalyzer, SplitsDataFilePaths) {
    // One path and what the analyzer must yield for it; a refused path leaves all three parts
    // empty.
    struct Case {
        std::u16string path;
        bool ok;
        std::u16string directory, baseName, extension;
    };
    // The base name keeps its final dot, so "words" and "words.dat" share the base "words." and
    // differ only in extension. The limit is 260 units: 256 x's plus ".dat" pass, 257 plus ".dat"
    // make 261 and fail, and 260 x's fail because the base would need a dot as unit 261.
    const Case cases[] = {
        {u"C:\\dict\\words.dat", true, u"C:\\dict\\", u"words.", u"dat"},
        {u"words", true, u"", u"words.", u""},
        {u"a.b.c", true, u"", u"a.b.", u"c"},
        {u"dir/sub/file.txt", true, u"dir/sub/", u"file.", u"txt"},
        {u"C:file", true, u"C:", u"file.", u""},
        {u".dat", false, u"", u"", u""},
        {u"C:\\dict\\", false, u"", u"", u""},
        {u"", false, u"", u"", u""},
        {std::u16string(256, u'x') + u".dat", true, u"", std::u16string(256, u'x') + u".", u"dat"},
        {std::u16string(257, u'x') + u".dat", false, u"", u"", u""},  // 261 units
        {std::u16string(260, u'x'), false, u"", u"", u""},            // no room for the dot
    };
    for (const Case& c : cases) {
        // A fresh analyzer for each case, so no part carries over from the previous path.
        CPathAnalyzer analyzer;
        EXPECT_EQ(analyzer.Analyze(c.path.c_str()), c.ok) << c.path.size();
        EXPECT_EQ(analyzer.Failed(), !c.ok);
        EXPECT_EQ(std::u16string(analyzer.Directory()), c.directory);
        EXPECT_EQ(std::u16string(analyzer.BaseName()), c.baseName);
        EXPECT_EQ(std::u16string(analyzer.Extension()), c.extension);
    }
}

TEST(CrtRandom, FollowsTheWindowsRuntimeSequence) {
    CrtRandom random(1);
    EXPECT_EQ(random.Next(), 41u);
    EXPECT_EQ(random.Next(), 18467u);
    EXPECT_EQ(random.Next(), 6334u);
    EXPECT_EQ(random.Next(), 26500u);
    // With the seed 0xFFFFFFFF the state wraps past 32 bits, and every output must still fall
    // within 0 through 32767.
    CrtRandom wrapped(0xFFFFFFFF);
    for (int i = 0; i < 1000; ++i) EXPECT_LE(wrapped.Next(), 32767u);
}

IndexRecord Record(const std::u16string& key, uint32_t tag = 0, uint32_t offset = 0, uint32_t size = 0) {
    // Zero-initialized, so a key shorter than kKeyUnits ends in a zero unit although only the
    // key's own units are copied.
    IndexRecord record {};
    std::char_traits<char16_t>::copy(record.key, key.c_str(), key.size());
    record.tag = tag;
    record.dataOffset = offset;
    record.dataSize = size;
    return record;
}

// An index file as a writer of this format would leave it.
std::vector<uint8_t> IndexFile(const std::vector<IndexRecord>& records, const std::string& userData = "",
                               bool checksum = true) {
    IndexHeader header {};
    std::memcpy(header.magic, kIndexMagic, 4);
    header.formatNumber = kIndexFormatNumber;
    header.version = kIndexVersion;
    header.subVersion = kIndexSubVersion;
    header.headerSize = kIndexHeaderSize;
    // User data follows the 76-byte header directly and the record table follows the user data:
    // with "user" the table starts at 80, and three records end the file at 80 plus three record
    // sizes.
    header.userDataOffset = kIndexHeaderSize;
    header.userDataSize = static_cast<uint32_t>(userData.size());
    header.recordCount = static_cast<uint32_t>(records.size());
    header.recordTableOffset = kIndexHeaderSize + header.userDataSize;
    header.recordTableSize = header.recordCount * kIndexRecordSize;
    header.indexFileSize = header.recordTableOffset + header.recordTableSize;
    header.storeId = 0x12345678;
    // The vector starts zeroed, so the checksum field is 0 until it is set below.
    std::vector<uint8_t> file(header.indexFileSize);
    WriteIndexHeader(header, file.data());
    std::copy(userData.begin(), userData.end(), file.begin() + kIndexHeaderSize);
    for (size_t i = 0; i < records.size(); ++i) {
        WriteIndexRecord(records[i], file.data() + header.recordTableOffset + kIndexRecordSize * i);
    }
    // The checksum covers every byte from kIndexChecksumStart to the end. The checksum field lies
    // before that range, so writing the header a second time keeps the sum valid. With checksum
    // false the field stays 0, which the loader takes as no checksum.
    if (checksum) {
        header.checksum = Crc16Arc(file.data() + kIndexChecksumStart, file.size() - kIndexChecksumStart);
        WriteIndexHeader(header, file.data());
    }
    return file;
}

// Recomputes the checksum after a deliberate change, so a damage case fails on the field it alters
// rather than on a stale checksum.
void Resign(std::vector<uint8_t>& file) {
    IndexHeader header = ParseIndexHeader(file.data());
    header.checksum = Crc16Arc(file.data() + kIndexChecksumStart, file.size() - kIndexChecksumStart);
    WriteIndexHeader(header, file.data());
}

// TempDir::WriteFile takes the bytes as a std::string.
std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(UpdateOpen, CreatesAStoreOnlyWhenWritable) {
    TempDir dir;
    const std::u16string path = dir.PathOf("words.dat");
    CSearchEngineUpdate engine;
    // A read-only open of a store that doesn't exist fails and creates neither the data file nor
    // the index.
    EXPECT_EQ(engine.Open(path.c_str(), ACCESS_READ), LEX_E_IO);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "words.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "words.IDX"));

    // The writable open creates both: an empty data file and an index holding the header alone.
    ASSERT_EQ(engine.Open(path.c_str(), kReadWrite), LEX_OK);
    StoreInfo info {};
    ASSERT_EQ(engine.GetInfo(&info), LEX_OK);
    EXPECT_EQ(info.version, kIndexVersion);
    EXPECT_EQ(info.subVersion, kIndexSubVersion);
    EXPECT_EQ(info.entryCount, 0u);
    engine.Close();

    EXPECT_EQ(std::filesystem::file_size(dir.Path() / "words.dat"), 0u);
    // The index lies beside the data file under the same base name, with the extension IDX in
    // upper case.
    const std::vector<uint8_t> index = ReadAll(dir.Path() / "words.IDX");
    ASSERT_EQ(index.size(), kIndexHeaderSize);
    const IndexHeader header = ParseIndexHeader(index.data());
    // For the header-only index the checksum covers bytes 20 through 75, the last 56 of the 76.
    EXPECT_EQ(header.checksum, Crc16Arc(index.data() + 20, 56));
    EXPECT_EQ(header.storeId, info.storeId);
    // The upper 16 bits of a generated store id stay within 0 through 32767.
    EXPECT_LE(header.storeId >> 16, 32767u);
    EXPECT_EQ(header.recordTableOffset, kIndexHeaderSize);

    // The same store opens again, read-only, and "words" names it too.
    EXPECT_EQ(engine.Open(path.c_str(), ACCESS_READ), LEX_OK);
    EXPECT_EQ(engine.Open(dir.PathOf("words").c_str(), ACCESS_READ), LEX_E_INVALIDFILE)
        << "words without extension is another data file, words. has no data file";
}

// Stores made with one given id are the same bytes whenever they are made,
// and the id is what the host is told.
TEST(UpdateOpen, AStoreCreatedWithAGivenIdIsTheSameFileEveryTime) {
    TempDir dir;
    std::vector<uint8_t> indexes[2];
    for (int i = 0; i < 2; ++i) {
        const std::string name = "words" + std::to_string(i);
        CSearchEngineUpdate engine;
        // Set before Open, so the created store takes this id; comparing the two index files then
        // shows that no other header byte depends on the file's name or on when it was made.
        engine.SetNewStoreId(0xDEADBEEF);
        ASSERT_EQ(engine.Open(dir.PathOf(name + ".dat").c_str(), kReadWrite), LEX_OK);
        StoreInfo info {};
        ASSERT_EQ(engine.GetInfo(&info), LEX_OK);
        EXPECT_EQ(info.storeId, 0xDEADBEEFu);
        engine.Close();
        indexes[i] = ReadAll(dir.Path() / (name + ".IDX"));
    }
    ASSERT_EQ(indexes[0].size(), kIndexHeaderSize);
    const IndexHeader header = ParseIndexHeader(indexes[0].data());
    EXPECT_EQ(header.storeId, 0xDEADBEEFu);
    EXPECT_EQ(header.checksum, Crc16Arc(indexes[0].data() + 20, 56));
    EXPECT_EQ(indexes[0], indexes[1]);
}

TEST(UpdateOpen, AStoreMissingOneFileIsRefusedAndLeftAlone) {
    TempDir dir;
    dir.WriteFile("data.dat", "bytes");
    // data.dat has no data.IDX beside it, and index.IDX, a valid empty index, has no data file
    // named "index".
    dir.WriteFile("index.IDX", Bytes(IndexFile({})));
    CSearchEngineUpdate engine;
    // Either half of a store on its own is refused, and Open must not create the other half.
    EXPECT_EQ(engine.Open(dir.PathOf("data.dat").c_str(), kReadWrite), LEX_E_INVALIDFILE);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "data.IDX"));
    EXPECT_EQ(engine.Open(dir.PathOf("index").c_str(), kReadWrite), LEX_E_INVALIDFILE);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "index"));
    // Naming the index file itself is an argument error, whatever the case of its extension and
    // whatever the access.
    EXPECT_EQ(engine.Open(dir.PathOf("index.idx").c_str(), kReadWrite), LEX_E_INVALIDARG);
    EXPECT_EQ(engine.Open(dir.PathOf("index.iDx").c_str(), ACCESS_READ), LEX_E_INVALIDARG);
    // ".dat" has an empty base name, so the analyzer refuses it before any file is touched.
    EXPECT_EQ(engine.Open(dir.PathOf(".dat").c_str(), kReadWrite), LEX_E_INVALIDARG);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / ".IDX"));
}

TEST(UpdateOpen, ValidatesTheIndexFile) {
    using Damage = std::function<void(std::vector<uint8_t>&)>;
    // Builds a damage that stores a 32-bit little-endian value at a header offset and, unless told
    // not to, re-signs the file so that the checksum still matches.
    auto field = [](uint32_t offset, uint32_t value, bool resign = true) -> Damage {
        return [=](std::vector<uint8_t>& f) {
            WriteU32LE(f.data() + offset, value);
            if (resign) Resign(f);
        };
    };
    struct Case {
        const char* name;
        Damage damage;
        LexResult expected;
    };
    // The intact file has three records and "user" as user data; each other case changes one
    // thing. "shorter than a header" cuts one byte off the 76, "record table size" is one byte
    // short of three records, and "record count" claims 2 of 3. The checksum is a 32-bit field at
    // offset 12 holding a 16-bit CRC: setting byte 14 puts a bit in its upper half, which is
    // refused, while a zero field turns the check off, so flipping byte 100 then passes.
    const Case cases[] = {
        {"intact", [](auto&) {}, LEX_OK},
        {"magic", [](auto& f) { f[3] = 'V'; }, LEX_E_INVALIDFILE},
        {"shorter than a header", [](auto& f) { f.resize(75); }, LEX_E_INVALIDFILE},
        {"empty", [](auto& f) { f.clear(); }, LEX_E_INVALIDFILE},
        {"indexFileSize", field(4, 1000), LEX_E_INVALIDFILE},
        {"parts do not add up", field(64, 5), LEX_E_INVALIDFILE},
        {"record table size", field(72, 3 * kIndexRecordSize - 1), LEX_E_INVALIDFILE},
        {"record count", field(40, 2), LEX_E_INVALIDFILE},
        {"checksum mismatch", [](auto& f) { f[100] ^= 1; }, LEX_E_INVALIDFILE},
        {"checksum with a high half", [](auto& f) { f[14] = 1; }, LEX_E_INVALIDFILE},
        {"checksum 0 skips the check", [](auto& f) { WriteU32LE(f.data() + 12, 0); f[100] ^= 1; }, LEX_OK},
        {"key without terminator",
         [](auto& f) {
             // The records start at 80, after the 76-byte header and the four bytes of "user"; the
             // first record's key fills its first kKeyUnits units, all set to 'k', so no zero unit
             // ends it.
             for (uint32_t i = 0; i < kKeyUnits; ++i) WriteU16LE(f.data() + 76 + 4 + 2 * i, u'k');
             // Re-signed so that the unterminated key is the only fault.
             Resign(f);
         },
         LEX_E_INVALIDFILE},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = IndexFile({Record(u"pear"), Record(u"Apple"), Record(u"banana")}, "user");
        c.damage(file);
        const std::string name = std::string(c.name);
        // Each case gets its own pair of files named after it, so no case reads another's files.
        dir.WriteFile(name + ".dat", "data");
        dir.WriteFile(name + ".IDX", Bytes(file));
        CSearchEngineUpdate engine;
        EXPECT_EQ(engine.Open(dir.PathOf(name + ".dat").c_str(), ACCESS_READ), c.expected);
        StoreInfo info {};
        // An engine whose Open failed answers GetInfo as an engine that is not open.
        EXPECT_EQ(engine.GetInfo(&info), c.expected == LEX_OK ? LEX_OK : LEX_E_INVALIDFILE);
        if (c.expected == LEX_OK) {
            EXPECT_EQ(info.entryCount, 3u);
        }
    }
}

// An index whose header declares more than the 76 bytes the format lays
// out loads; a flush of it must write an index that loads again.
TEST(UpdateOpen, AnIndexWithALargerHeaderFlushesToOneThatLoads) {
    TempDir dir;
    std::vector<uint8_t> file =
        IndexFile({Record(u"pear", 1, 0, 4), Record(u"apple", 2, 4, 5)}, "user", /*checksum=*/false);
    // Four filler bytes after the 76-byte header make a header that declares 80 bytes; every
    // offset after it, and the file size, move by 4.
    file.insert(file.begin() + kIndexHeaderSize, 4, 0xEE);
    IndexHeader header = ParseIndexHeader(file.data());
    header.headerSize += 4;
    header.userDataOffset += 4;
    header.recordTableOffset += 4;
    header.indexFileSize += 4;
    WriteIndexHeader(header, file.data());
    // pear's record names "PEAR" at offset 0, size 4; apple's names "apple" at 4, size 5.
    dir.WriteFile("s.dat", "PEARapple");
    dir.WriteFile("s.IDX", Bytes(file));
    const std::u16string path = dir.PathOf("s.dat");
    {
        CSearchEngineUpdate engine;
        ASSERT_EQ(engine.Open(path.c_str(), kReadWrite), LEX_OK);
        uint32_t index = 0;
        // "QUINCE" is appended at the data file's end, offset 9, with tag 3; Flush then writes a
        // 76-byte header, whatever size the loaded one declared.
        ASSERT_EQ(engine.AddEntry(u"quince", &index, "QUINCE", 6, 3), LEX_OK);
        ASSERT_EQ(engine.Flush(), LEX_OK);
    }
    CSearchEngineUpdate engine;
    ASSERT_EQ(engine.Open(path.c_str(), ACCESS_READ), LEX_OK);
    StoreInfo info {};
    ASSERT_EQ(engine.GetInfo(&info), LEX_OK);
    EXPECT_EQ(info.entryCount, 3u);
    char data[8] = {};
    uint32_t size = sizeof data, tag = 0;
    // After the flush the records run apple, pear, quince, so pear is index 1.
    ASSERT_EQ(engine.GetEntry(1, data, &size, &tag), LEX_OK);  // pear, after apple
    EXPECT_EQ(std::string(data, size), "PEAR");
    // GetEntry set size to 4, so it is reset to the buffer's capacity before the next call.
    size = sizeof data;
    ASSERT_EQ(engine.GetUserData(data, &size), LEX_OK);
    EXPECT_EQ(std::string(data, size), "user");
}

// A record whose data would lie past the data file's end is damage, and is
// reported as such when its size is asked for: nobody allocates for it.
TEST(UpdateOpen, RecordsReachingPastTheDataFileAreDamage) {
    TempDir dir;
    // The data file holds 10 bytes. "huge" asks for 0xF0000000 bytes from offset 0 and "late" for
    // 4 bytes from 8, reaching 12; both lie past the end. "whole" takes 8 bytes from 2, ending
    // exactly at 10, so it can be read.
    dir.WriteFile("s.dat", "0123456789");
    dir.WriteFile("s.IDX", Bytes(IndexFile({Record(u"huge", 0, 0, 0xF0000000), Record(u"late", 0, 8, 4),
                                           Record(u"whole", 7, 2, 8)})));
    const std::u16string path = dir.PathOf("s.dat");
    CSearchEngineUpdate engine;
    ASSERT_EQ(engine.Open(path.c_str(), ACCESS_READ), LEX_OK);
    for (const char16_t* key : {u"huge", u"late"}) {
        std::u16string probe = key;
        uint32_t index = 0, match = 0, size = 0, tag = 0;
        ASSERT_EQ(engine.Find(probe.data(), &index, &match), LEX_OK);
        // A null buffer asks only for the size, and even that is refused for a record reaching
        // past the end.
        EXPECT_EQ(engine.GetEntry(index, nullptr, &size, &tag), LEX_E_INVALIDFILE);
    }
    // Through the store object the host gets the slot's failure code.
    LexStore store;
    ILexStore& host = store;
    ASSERT_EQ(host.Open(reinterpret_cast<const lex_char*>(path.c_str()), LEXSTORE_ACCESS_READ), 0);
    ASSERT_EQ(host.IsOpen(), 1);
    std::u16string probe = u"huge";
    uint32_t index = 0, match = 0, total = 0;
    ASSERT_EQ(host.Find(reinterpret_cast<lex_char*>(probe.data()), &index, &match), 0);
    void* out = nullptr;
    // The host sees the failure as -2 and gets no buffer.
    EXPECT_EQ(host.GetEntry(index, nullptr, &total, 0, 0, &out), -2);
    EXPECT_EQ(out, nullptr);
    probe = u"whole";
    ASSERT_EQ(host.Find(reinterpret_cast<lex_char*>(probe.data()), &index, &match), 0);
    ASSERT_EQ(host.GetEntry(index, nullptr, &total, 0, 0, &out), 0);
    // Bytes 2 through 9 of "0123456789".
    EXPECT_EQ(std::string(static_cast<char*>(out), total), "23456789");
    // The buffer was allocated by the store and goes back to it.
    host.FreeBuffer(out);
}

// An index written elsewhere may hold one key twice. Each record answers
// for the key while it lives, and the key is free again only when neither does.
TEST(UpdateOpen, AKeyHeldTwiceIsFoundAndGuardedWhileEitherLives) {
    TempDir dir;
    dir.WriteFile("s.dat", "ABC");
    // Two loaded records hold "pear", each naming one byte of "ABC".
    dir.WriteFile("s.IDX",
                  Bytes(IndexFile({Record(u"pear", 0, 0, 1), Record(u"pear", 0, 1, 1), Record(u"plum", 0, 2, 1)})));
    const std::u16string path = dir.PathOf("s.dat");
    CSearchEngineUpdate engine;
    ASSERT_EQ(engine.Open(path.c_str(), kReadWrite), LEX_OK);
    auto exactPear = [&](uint32_t* index) {
        std::u16string probe = u"pear";
        uint32_t match = 0;
        return engine.Find(probe.data(), index, &match) == LEX_OK && match == MatchExact;
    };
    auto addPear = [&] {
        uint32_t index = 0;
        return engine.AddEntry(u"pear", &index, "D", 1, 0);
    };
    uint32_t first = 0, second = 0;
    ASSERT_TRUE(exactPear(&first));
    // While either pear record lives, adding another pear is refused.
    EXPECT_EQ(addPear(), LEX_E_DUPLICATE);
    // Deleting one copy leaves the other, at a different index, as the exact match.
    ASSERT_EQ(engine.DeleteEntry(first), LEX_OK);
    ASSERT_TRUE(exactPear(&second));
    EXPECT_NE(second, first);
    EXPECT_EQ(addPear(), LEX_E_DUPLICATE);
    ASSERT_EQ(engine.DeleteEntry(second), LEX_OK);
    uint32_t none = 0;
    // With both copies deleted no exact match remains, and the key can be added again.
    EXPECT_FALSE(exactPear(&none));
    EXPECT_EQ(addPear(), LEX_OK);
}

TEST(UpdateOpen, ReportsUserData) {
    TempDir dir;
    dir.WriteFile("s.dat", "");
    dir.WriteFile("s.IDX", Bytes(IndexFile({Record(u"a")}, "opaque")));
    CSearchEngineUpdate engine;
    uint32_t size = 0;
    // Before Open there is no user data to report.
    EXPECT_EQ(engine.GetUserData(nullptr, &size), LEX_E_INVALIDFILE);
    ASSERT_EQ(engine.Open(dir.PathOf("s.dat").c_str(), ACCESS_READ), LEX_OK);
    // A null buffer reports only the size: 6, for "opaque".
    ASSERT_EQ(engine.GetUserData(nullptr, &size), LEX_OK);
    EXPECT_EQ(size, 6u);
    char buffer[8] = {};
    // One byte short of the six needed.
    size = 5;
    EXPECT_EQ(engine.GetUserData(buffer, &size), LEX_E_BUFFERTOOSMALL);
    size = sizeof buffer;
    ASSERT_EQ(engine.GetUserData(buffer, &size), LEX_OK);
    EXPECT_EQ(std::string(buffer, size), "opaque");
    StoreInfo info {};
    ASSERT_EQ(engine.GetInfo(&info), LEX_OK);
    EXPECT_EQ(info.userDataSize, 6u);
    // The id IndexFile writes into the header, read back unchanged.
    EXPECT_EQ(info.storeId, 0x12345678u);
}

TEST(UpdateComparator, OneComparatorServesEveryEngine) {
    // The comparator exists only while some engine does.
    ASSERT_EQ(CSearchEngineUpdate::InstanceCount(), 0);
    EXPECT_EQ(CSearchEngineUpdate::SharedComparator(), nullptr);
    {
        CSearchEngineUpdate first;
        const CStringCompare* shared = CSearchEngineUpdate::SharedComparator();
        ASSERT_NE(shared, nullptr);
        {
            CSearchEngineUpdate second;
            EXPECT_EQ(CSearchEngineUpdate::InstanceCount(), 2);
            // A second engine shares the first one's comparator rather than making its own.
            EXPECT_EQ(CSearchEngineUpdate::SharedComparator(), shared);
        }
        // Destroying one of two engines keeps the comparator for the other.
        EXPECT_EQ(CSearchEngineUpdate::SharedComparator(), shared);
        // The platform's collation, case-insensitive, system locale.
        EXPECT_EQ(shared->Compare(u"Apple", u"apple"), 0);
        // Comparing raw code units would put "école" after "fable", since U+00E9 is above 'f'; the
        // collation puts it before.
        EXPECT_LT(shared->Compare(u"\u00E9cole", u"fable"), 0);
    }
    // Once the last engine is gone the comparator is released.
    EXPECT_EQ(CSearchEngineUpdate::InstanceCount(), 0);
    EXPECT_EQ(CSearchEngineUpdate::SharedComparator(), nullptr);
}

TEST(UpdateOpen, TheStoreServiceOpensStores) {
    TempDir dir;
    const std::u16string path = dir.PathOf("user.dic");
    LexStore store;
    ILexStore& host = store;
    // The path ends in "dic", and a writable open creates the store there.
    ASSERT_EQ(host.Open(reinterpret_cast<const lex_char*>(path.c_str()), kReadWrite), 0);
    ASSERT_EQ(host.IsOpen(), 1);
    uint32_t value = 0;
    ASSERT_EQ(host.GetVersion(&value), 0);
    EXPECT_EQ(value, 0x00011000u);
    host.Close();
    // Read access tries the compiled-dictionary engine first, then the store.
    ASSERT_EQ(host.Open(reinterpret_cast<const lex_char*>(path.c_str()), LEXSTORE_ACCESS_READ), 0);
    EXPECT_EQ(host.IsOpen(), 1);
    // The store just created holds no entries.
    ASSERT_EQ(host.GetEntryCount(&value), 0);
    EXPECT_EQ(value, 0u);
}

}  // namespace
}  // namespace lexstore::testing
