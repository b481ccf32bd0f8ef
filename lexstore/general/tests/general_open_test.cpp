// Opening compiled dictionaries: every validation with its result code, the
// information they report, and the engine's state after a failure.
#include "format/byte_order.h"
#include "format/crc.h"
#include "general/search_engine_general.h"
#include "general/tests/dictionary_fixture.h"
#include "service/module.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lexstore::testing {
namespace {

using Mutation = std::function<void(std::vector<uint8_t>&)>;

// "apple" and "Apple" are case variants. Tags run from 1 to 4.
std::vector<lexbuild::SourceEntry> SampleEntries() {
    return {TextEntry(u"apple", u"a fruit", 1), TextEntry(u"Apple", u"a company", 2),
            TextEntry(u"banana", u"a long fruit", 3), TextEntry(u"cherry", u"a small fruit", 4)};
}

// 64-byte blocks spread even four entries over several blocks, and the 4 bytes "user" give the
// file user data.
lexbuild::BuildOptions SmallBlocks() {
    lexbuild::BuildOptions options;
    options.blockSize = 64;
    options.userData = {'u', 's', 'e', 'r'};
    return options;
}

// Changes one header field and signs the header again.
Mutation Field(std::function<void(DictionaryHeader&)> change, bool resign = true) {
    // With resign false the old checksum stays in place, which is how the cases that need a stale
    // or hand-set checksum are built.
    return [change, resign](std::vector<uint8_t>& file) {
        DictionaryHeader header = HeaderOf(file);
        change(header);
        PutHeader(file, header);
        if (resign) Resign(file);
    };
}

// The u32 of the block-size table at position i (negative: from the end).
uint8_t* BlockSizeEntry(std::vector<uint8_t>& file, int i) {
    // count is the number of blocks, rounded up, so an index of -1 names the table's last entry.
    const DictionaryHeader h = HeaderOf(file);
    const uint64_t count = (h.logicalEnd - h.ImageBase() + h.blockSize - 1) / h.blockSize;
    const uint64_t at = i >= 0 ? static_cast<uint64_t>(i) : count + static_cast<uint64_t>(i);
    return file.data() + h.ImageBase() + 4 * at;
}

struct DamageCase {
    const char* name;
    // ip selects an IP dictionary built with CompileIp instead of the plain sample entries.
    bool ip;
    Mutation damage;
    LexResult expected;
};

// Besides the result code, this checks that a successful open holds the file until Close. It also
// checks that a failed open leaves the engine closed, and that in both cases no handle remains
// afterwards.
void RunDamageCase(const DamageCase& c, const TempDir& dir) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = c.ip ? CompileIp({{0x01000000, u"one"}, {0x02000000, u"two"}}, SmallBlocks())
                                     : Compile(SampleEntries(), SmallBlocks());
    c.damage(file);
    const std::u16string path = WriteDictionary(dir, std::string(c.name) + ".dic", file);
    CSearchEngineGeneral engine;
    EXPECT_EQ(engine.Open(path.c_str(), ACCESS_READ), c.expected);
    StoreInfo info {};
    if (c.expected == LEX_OK) {
        EXPECT_EQ(engine.GetInfo(&info), LEX_OK);
        EXPECT_FALSE(FileIsUnused(path)) << "an open dictionary holds its file";
        engine.Close();
    } else {
        EXPECT_EQ(engine.GetInfo(&info), LEX_E_INVALIDFILE) << "a failed open leaves the engine closed";
    }
    EXPECT_TRUE(FileIsUnused(path)) << "no handle is left behind";
}

// Some cases show the order of checks. "codec 2" gets LEX_E_BADCODEC only when signed, but
// LEX_E_INVALIDFILE with a stale checksum, so the checksum is checked first. A block table one
// byte past mainSize fails while one byte short opens. A block size of 1 makes the table longer
// than the file and gives LEX_E_IO.
TEST(GeneralOpen, DamagedFilesGetTheirResultCodes) {
    TempDir dir;
    // Plain files carry version 1 with sub-version 2, and IP files version 257 with sub-version 0
    // (see the later tests), so each mixed pair fails. A plain file must end exactly at mainSize:
    // one byte more in either the field or the file fails. An IP file needs its range block after
    // mainSize, so a mainSize at the file size fails.
    const DamageCase cases[] = {
        {"intact", false, [](auto&) {}, LEX_OK},
        {"intact ip", true, [](auto&) {}, LEX_OK},
        {"116 bytes", false, [](auto& f) { f.resize(116); }, LEX_E_INVALIDFILE},
        {"1 byte", false, [](auto& f) { f.resize(1); }, LEX_E_INVALIDFILE},
        {"empty", false, [](auto& f) { f.clear(); }, LEX_E_INVALIDFILE},
        {"magic", false, [](auto& f) { f[3] = 'J'; }, LEX_E_INVALIDFILE},
        {"version 1 sub-version 0", false, Field([](auto& h) { h.subVersion = 0; }), LEX_E_INVALIDFILE},
        {"version 257 sub-version 2", true, Field([](auto& h) { h.subVersion = 2; }), LEX_E_INVALIDFILE},
        {"version 2", false, Field([](auto& h) { h.version = 2; }), LEX_E_INVALIDFILE},
        {"plain file marked as ip", false, Field([](auto& h) { h.version = 257; h.subVersion = 0; }),
         LEX_E_INVALIDFILE},
        {"mainSize above the file size", false, Field([](auto& h) { ++h.mainSize; }), LEX_E_INVALIDFILE},
        {"a byte appended", false, [](auto& f) { f.push_back(0); }, LEX_E_INVALIDFILE},
        {"ip mainSize at the file size", true,
         [](auto& f) { Field([n = f.size()](auto& h) { h.mainSize = static_cast<uint32_t>(n); })(f); },
         LEX_E_INVALIDFILE},
        {"user data reaching mainSize", false,
         Field([](auto& h) { h.userDataSize = h.mainSize - h.headerSize; }, false), LEX_E_INVALIDFILE},
        {"entry table too small", false, Field([](auto& h) { h.entryTableSize = 8 * h.entryCount - 1; }),
         LEX_E_INVALIDFILE},
        {"logicalEnd short of the areas", false,
         Field([](auto& h) {
             // One byte less than the image base plus the four area sizes is rejected.
             h.logicalEnd = static_cast<uint32_t>(h.ImageBase()) + h.treeSize + h.entryTableSize + h.keyAreaSize +
                            h.dataAreaSize - 1;
         }),
         LEX_E_INVALIDFILE},
        {"sizes that add up only by wrapping", false,
         Field([](auto& h) { h.dataAreaSize += 0u - h.logicalEnd; }), LEX_E_INVALIDFILE},
        {"checksum mismatch", false, [](auto& f) { f[kHeaderSize] ^= 1; }, LEX_E_INVALIDFILE},
        {"checksum above 0xFFFF", false, Field([](auto& h) { h.checksum |= 0x10000; }, false),
         LEX_E_INVALIDFILE},
        {"checksum 0 skips the check", false,
         [](auto& f) {
             // A zero checksum turns the check off, so altering user data still opens.
             Field([](auto& h) { h.checksum = 0; }, false)(f);
             f[kHeaderSize] ^= 1;  // user data: covered by the checksum
         },
         LEX_OK},
        {"checksum over nothing", false,
         Field([](auto& h) { h.headerSize = 0; h.userDataSize = 16; }, false), LEX_E_INVALIDFILE},
        {"codec 2", false, Field([](auto& h) { h.codec = 2; }), LEX_E_BADCODEC},
        {"codec 2 with a bad checksum", false, Field([](auto& h) { h.codec = 2; }, false),
         LEX_E_INVALIDFILE},
        {"block size 0", false, Field([](auto& h) { h.blockSize = 0; }), LEX_E_INVALIDFILE},
        {"block table past mainSize", false,
         [](auto& f) { WriteU32LE(BlockSizeEntry(f, -1), ReadU32LE(BlockSizeEntry(f, -1)) + 1); },
         LEX_E_INVALIDFILE},
        {"block table short of mainSize", false,
         [](auto& f) { WriteU32LE(BlockSizeEntry(f, -1), ReadU32LE(BlockSizeEntry(f, -1)) - 1); },
         LEX_OK},
        {"block table running away early", false,
         [](auto& f) { WriteU32LE(BlockSizeEntry(f, 0), 0xFFFFFFF0u); }, LEX_E_INVALIDFILE},
        {"block table longer than the file", false, Field([](auto& h) { h.blockSize = 1; }), LEX_E_IO},
        // Header fields that size allocations are bounded by the file and
        // the logical image before anything is allocated from them.
        {"maxKeyLength near 2^31", false, Field([](auto& h) { h.maxKeyLength = 0x7FFFFFF0; }), LEX_E_INVALIDFILE},
        {"maxKeyLength beyond half the key area", false,
         Field([](auto& h) { h.maxKeyLength = h.keyAreaSize / 2 + 1; }), LEX_E_INVALIDFILE},
        {"a 4 GB key area in one block", false,
         Field([](auto& h) {
             // The key area is 0xF0000000 bytes inside one 4 GB block, far beyond what the file
             // holds, so Open rejects it.
             h.blockSize = 0xFFFFFFFF;
             h.logicalEnd = 0xFFFFFFFF;
             h.keyAreaSize = 0xF0000000;
             h.minScanRecords = 0xFFFFFFFF;
         }),
         LEX_E_INVALIDFILE},
        {"a 4 GB data area in one block", true,
         Field([](auto& h) {
             // The same for the data area, in an IP file.
             h.blockSize = 0xFFFFFFFF;
             h.logicalEnd = 0xFFFFFFFF;
             h.dataAreaSize = 0xF0000000;
         }),
         LEX_E_INVALIDFILE},
        {"range block size field", true,
         [](auto& f) { WriteU32LE(f.data() + HeaderOf(f).mainSize, 99); }, LEX_E_INVALIDFILE},
        {"range block marker", true, [](auto& f) { f[HeaderOf(f).mainSize + 7] = 4; }, LEX_E_INVALIDFILE},
        {"range block crc", true, [](auto& f) { f.back() ^= 0x80; }, LEX_E_INVALIDFILE},
        {"range count differs from entry count", true,
         [](auto& f) {
             // The header now claims one entry, with an 8-byte table, while the range block still
             // describes the two compiled ranges.
             Field([](auto& h) { h.entryCount = 1; h.entryTableSize = 8; })(f);
         },
         LEX_E_INVALIDFILE},
        {"range block with a byte more", true, [](auto& f) { f.push_back(0); }, LEX_E_INVALIDFILE},
    };
    for (const DamageCase& c : cases) RunDamageCase(c, dir);
}

// A block size far beyond the image is harmless: no block is longer than
// the image, and no buffer is made larger than that.
TEST(GeneralOpen, ABlockSizeBeyondTheImageSizesNothing) {
    // Builds 26 keys "aaa" to "zzz", each with 40 units of text, and then sets the block size to
    // 0xFFFFFFF0 so that a single block covers the whole image.
    TempDir dir;
    lexbuild::BuildOptions options;
    options.blockSize = 1 << 16;
    std::vector<lexbuild::SourceEntry> entries;
    for (char16_t c = u'a'; c <= u'z'; ++c) entries.push_back(TextEntry(std::u16string(3, c), std::u16string(40, c)));
    std::vector<uint8_t> file = Compile(entries, options);
    DictionaryHeader header = HeaderOf(file);
    ASSERT_GT(header.logicalEnd - header.ImageBase(), 2048u) << "an image larger than the cache slack";
    header.blockSize = 0xFFFFFFF0;
    PutHeader(file, header);
    Resign(file);
    const std::u16string path = WriteDictionary(dir, "wide.dic", file);
    CSearchEngineGeneral engine;
    ASSERT_EQ(engine.Open(path.c_str(), ACCESS_READ), LEX_OK);
    std::u16string probe = u"mmm";
    uint32_t index = 0, match = 0;
    ASSERT_EQ(engine.Find(probe.data(), &index, &match), LEX_OK);
    // "mmm" is the thirteenth key, at index 12.
    EXPECT_EQ(index, 12u);
    EXPECT_EQ(match, static_cast<uint32_t>(MatchExact));
    std::vector<uint8_t> entry(80);
    uint32_t size = static_cast<uint32_t>(entry.size()), tag = 0;
    ASSERT_EQ(engine.GetEntry(25, entry.data(), &size, &tag), LEX_OK);
    // Entry 25 is "zzz", whose 40 units of text take 80 bytes, exactly the buffer.
    EXPECT_EQ(size, 80u);
}

TEST(GeneralOpen, MissingFilesAndFoldersAreIoErrors) {
    TempDir dir;
    CSearchEngineGeneral engine;
    // A missing file and a folder both give LEX_E_IO rather than LEX_E_INVALIDFILE.
    EXPECT_EQ(engine.Open(dir.PathOf("missing.dic").c_str(), ACCESS_READ), LEX_E_IO);
    EXPECT_EQ(engine.Open(dir.MakeFolder("folder").c_str(), ACCESS_READ), LEX_E_IO);
}

TEST(GeneralOpen, ReportsTheHeaderAndUserData) {
    TempDir dir;
    lexbuild::BuildOptions options = SmallBlocks();
    options.dictionaryId = 0xD1C7;
    options.extra = 0x55;
    options.collationMode = 1;
    const std::u16string path = WriteDictionary(dir, "d.dic", Compile(SampleEntries(), options));
    CSearchEngineGeneral engine;
    ASSERT_EQ(engine.Open(path.c_str(), 0), LEX_OK);  // the access value is ignored
    StoreInfo info {};
    ASSERT_EQ(engine.GetInfo(&info), LEX_OK);
    EXPECT_EQ(info.storeId, 0xD1C7u);
    EXPECT_EQ(info.version, 1);
    EXPECT_EQ(info.subVersion, 2);
    EXPECT_EQ(info.collationMode, 1u);
    EXPECT_EQ(info.extra, 0x55u);
    EXPECT_EQ(info.entryCount, 4u);
    // 6 is the length of "banana" and "cherry".
    EXPECT_EQ(info.maxKeyLength, 6u);
    // 26 is the largest entry, "a long fruit": its 12 units take 24 bytes, and 2 more bytes are
    // reported.
    EXPECT_EQ(info.maxEntrySize, 26u);
    EXPECT_EQ(info.userDataSize, 4u);

    uint32_t size = 0;
    ASSERT_EQ(engine.GetUserData(nullptr, &size), LEX_OK);
    EXPECT_EQ(size, 4u);
    char buffer[8] = {};
    // Three bytes cannot hold the four bytes of user data. The larger buffer succeeds and reports
    // the actual 4.
    size = 3;
    EXPECT_EQ(engine.GetUserData(buffer, &size), LEX_E_BUFFERTOOSMALL);
    size = sizeof buffer;
    ASSERT_EQ(engine.GetUserData(buffer, &size), LEX_OK);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(buffer, 4), "user");

    EXPECT_EQ(engine.Close(), LEX_OK);
    EXPECT_EQ(engine.GetInfo(&info), LEX_E_INVALIDFILE);
    EXPECT_EQ(engine.GetUserData(nullptr, &size), LEX_E_INVALIDFILE);
}

TEST(GeneralOpen, EditingOperationsAreNotSupportedOpenOrClosed) {
    TempDir dir;
    const std::u16string path = WriteDictionary(dir, "d.dic", Compile(SampleEntries()));
    CSearchEngineGeneral engine;
    // Every editing call reports LEX_E_NOTSUPPORTED, both before Open and after it.
    for (bool open : {false, true}) {
        if (open) {
            ASSERT_EQ(engine.Open(path.c_str(), ACCESS_READ), LEX_OK);
        }
        uint32_t index = 0;
        EXPECT_EQ(engine.SetUserData("x", 1), LEX_E_NOTSUPPORTED);
        EXPECT_EQ(engine.AddEntry(u"k", &index, "x", 1, 0), LEX_E_NOTSUPPORTED);
        EXPECT_EQ(engine.DeleteEntry(0), LEX_E_NOTSUPPORTED);
        EXPECT_EQ(engine.ReplaceEntry(0, "x", 1, 0), LEX_E_NOTSUPPORTED);
        EXPECT_EQ(engine.Flush(), LEX_E_NOTSUPPORTED);
        EXPECT_EQ(engine.Reserved(), LEX_E_NOTSUPPORTED);
    }
}

TEST(GeneralOpen, OpeningAnotherFileReplacesTheFirst) {
    TempDir dir;
    const std::u16string first = WriteDictionary(dir, "first.dic", Compile(SampleEntries()));
    const std::u16string ip = WriteDictionary(dir, "ip.dic", CompileIp({{1, u"a"}, {2, u"b"}, {3, u"c"}}));
    CSearchEngineGeneral engine;
    ASSERT_EQ(engine.Open(first.c_str(), ACCESS_READ), LEX_OK);
    ASSERT_EQ(engine.Open(ip.c_str(), ACCESS_READ), LEX_OK);
    // Opening the IP file released the first file.
    EXPECT_TRUE(FileIsUnused(first));
    StoreInfo info {};
    ASSERT_EQ(engine.GetInfo(&info), LEX_OK);
    EXPECT_EQ(info.version, 257);
    EXPECT_EQ(info.entryCount, 3u);
    // Open, close and reopen an IP dictionary: the range block loads again.
    engine.Close();
    ASSERT_EQ(engine.Open(ip.c_str(), ACCESS_READ), LEX_OK);
    ASSERT_EQ(engine.GetInfo(&info), LEX_OK);
    EXPECT_EQ(info.subVersion, 0);
    // A failed open of a damaged file after a good one leaves nothing open.
    std::vector<uint8_t> damaged = Compile(SampleEntries());
    // Altering byte 0 breaks the magic, so this open fails. It also releases the IP file that was
    // open before it.
    damaged[0] = 'X';
    const std::u16string bad = WriteDictionary(dir, "bad.dic", damaged);
    EXPECT_EQ(engine.Open(bad.c_str(), ACCESS_READ), LEX_E_INVALIDFILE);
    EXPECT_TRUE(FileIsUnused(ip));
    EXPECT_EQ(engine.GetInfo(&info), LEX_E_INVALIDFILE);
}

// Through the store object, as the host sees it.
TEST(GeneralOpen, TheStoreServiceOpensCompiledDictionaries) {
    TempDir dir;
    const std::u16string path = WriteDictionary(dir, "d.dic", Compile(SampleEntries(), SmallBlocks()));
    LexStore store;
    ILexStore& host = store;
    // The host interface returns 0 for success and takes lex_char paths, hence the cast.
    ASSERT_EQ(host.Open(reinterpret_cast<const lex_char*>(path.c_str()), LEXSTORE_ACCESS_READ), 0);
    ASSERT_EQ(host.IsOpen(), 1);
    uint32_t value = 0;
    ASSERT_EQ(host.GetVersion(&value), 0);
    // GetVersion packs the sub-version into the high 16 bits and the version into the low 16:
    // sub-version 2 and version 1 give 0x00020001.
    EXPECT_EQ(value, 0x00020001u);
    ASSERT_EQ(host.GetEntryCount(&value), 0);
    EXPECT_EQ(value, 4u);
    void* userData = nullptr;
    // The user data comes back in a buffer that is handed back through FreeBuffer.
    ASSERT_EQ(host.GetUserData(&userData), 0);
    ASSERT_NE(userData, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(userData), 4), "user");
    host.FreeBuffer(userData);
    EXPECT_EQ(host.Close(), 0);
    EXPECT_TRUE(FileIsUnused(path));

    // Without user data the pointer stays as it was.
    const std::u16string plain = WriteDictionary(dir, "plain.dic", Compile(SampleEntries()));
    ASSERT_EQ(host.Open(reinterpret_cast<const lex_char*>(plain.c_str()), LEXSTORE_ACCESS_READ), 0);
    userData = nullptr;
    EXPECT_EQ(host.GetUserData(&userData), 0);
    EXPECT_EQ(userData, nullptr);
    const std::u16string ip = WriteDictionary(dir, "ip.dic", CompileIp({{7, u"seven"}}));
    host.Close();
    // The store is closed before the IP file is opened. The IP file packs version 257 and
    // sub-version 0 as 0x00000101.
    ASSERT_EQ(host.Open(reinterpret_cast<const lex_char*>(ip.c_str()), LEXSTORE_ACCESS_READ), 0);
    ASSERT_EQ(host.GetVersion(&value), 0);
    EXPECT_EQ(value, 0x00000101u);
}

}  // namespace
}  // namespace lexstore::testing
