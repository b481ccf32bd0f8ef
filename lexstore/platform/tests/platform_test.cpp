/*
 * Checks the platform layer against the real system with gtest: File handles in a TempDir, path
 * attributes, the clock and platform family, the locale taken from environment variables,
 * ToMultiByte conversion, and the CompareUtf16 and CompareMultiByte orderings. Most tests are
 * tables of cases run in a loop, and the streamed message tags each failure with its input. The
 * locale test puts back the variables it changes.
 */
#include "platform/platform.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace lexstore::platform {
namespace {

using lexstore::testing::TempDir;

// These tests are about the system's own files and clock.
const Environment kSystem;

TEST(PlatformFile, WritesReadsSeeksAndTruncates) {
    TempDir dir;
    const std::u16string path = dir.PathOf("data.bin");
    File file {kSystem};
    // OpenOrCreate lets this call make the file, and ReadWrite access is what the Write and
    // Truncate calls below need.
    ASSERT_TRUE(file.Open(path.c_str(), FileAccess::ReadWrite, FileShare::ReadWrite, FileCreation::OpenOrCreate));

    uint32_t written = 0;
    ASSERT_TRUE(file.Write("0123456789", 10, &written));
    EXPECT_EQ(written, 10u);
    uint64_t size = 0;
    ASSERT_TRUE(file.Size(&size));
    EXPECT_EQ(size, 10u);

    uint64_t reached = 0;
    ASSERT_TRUE(file.Seek(6, &reached));
    EXPECT_EQ(reached, 6u);
    char buffer[16] = {};
    uint32_t got = 0;
    // Sixteen bytes are asked for from position 6 of a 10-byte file, so only 4 come back, and got
    // must say so.
    ASSERT_TRUE(file.Read(buffer, sizeof buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "6789");  // a short read at the end is no error

    uint64_t end = 0;
    ASSERT_TRUE(file.SeekEnd(&end));
    EXPECT_EQ(end, 10u);
    ASSERT_TRUE(file.Write("+", 1, &written));  // writes land at the end
    ASSERT_TRUE(file.Size(&size));
    EXPECT_EQ(size, 11u);

    // Truncate cuts the file at the current position, so after seeking to 4 the size drops from 11
    // to 4.
    ASSERT_TRUE(file.Seek(4, nullptr));
    ASSERT_TRUE(file.Truncate());
    ASSERT_TRUE(file.Size(&size));
    EXPECT_EQ(size, 4u);
}

// Reads at an offset, in every case the engines use: inside the file,
// up to its end, past it, and with the position left elsewhere.
TEST(PlatformFile, ReadsAtAnOffset) {
    TempDir dir;
    File file {kSystem};
    ASSERT_TRUE(file.Open(dir.WriteFile("data.bin", "0123456789").c_str(), FileAccess::Read, FileShare::ReadWrite,
                          FileCreation::OpenExisting));
    struct Case {
        uint64_t offset;
        uint64_t length;
        bool whole;
        const char* bytes;
    };
    // A read is whole only when offset plus length stays within the 10 bytes: 3+4=7 and 9+1=10
    // pass, 8+3=11 fails, and a zero length at 5 passes.
    const Case cases[] = {
        {0, 10, true, "0123456789"}, {3, 4, true, "3456"}, {9, 1, true, "9"},
        {8, 3, false, ""},  // runs past the end
        {10, 1, false, ""}, {1000, 2, false, ""}, {5, 0, true, ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(file.Seek(2, nullptr));  // wherever the position is, the offset counts
        char buffer[16] = {};
        EXPECT_EQ(file.ReadAt(c.offset, buffer, c.length), c.whole) << c.offset << "+" << c.length;
        if (c.whole) {
            EXPECT_EQ(std::string(buffer, c.length), c.bytes) << c.offset;
        }
    }
}

// Two handles append in turn, each from wherever its position is: every
// append lands at the end as it is then, and tells where it began.
TEST(PlatformFile, AppendsLandAtTheEndAndTellWhere) {
    TempDir dir;
    const std::u16string path = dir.PathOf("data.bin");
    File first {kSystem}, second {kSystem};
    // The first handle must open before the second, because OpenOrCreate makes the file that
    // OpenExisting then requires.
    ASSERT_TRUE(first.Open(path.c_str(), FileAccess::ReadAppend, FileShare::ReadWrite, FileCreation::OpenOrCreate));
    ASSERT_TRUE(second.Open(path.c_str(), FileAccess::ReadAppend, FileShare::ReadWrite, FileCreation::OpenExisting));
    struct Step {
        File* file;
        const char* bytes;
        uint64_t offset;
    };
    // Each expected offset is the sum of what came before it: 0, then 3 after abc, 7 after defg,
    // and 8 after h.
    const Step steps[] = {{&first, "abc", 0}, {&second, "defg", 3}, {&first, "h", 7}, {&second, "ij", 8}};
    for (const Step& step : steps) {
        // Moving each handle to 1 first shows that an append ignores the handle's own position;
        // offset starts at 99 so an unset result shows up as a mismatch.
        ASSERT_TRUE(step.file->Seek(1, nullptr));
        uint64_t offset = 99;
        ASSERT_TRUE(step.file->Append(step.bytes, static_cast<uint32_t>(std::string(step.bytes).size()), &offset));
        EXPECT_EQ(offset, step.offset) << step.bytes;
    }
    char buffer[10] = {};
    // Reading through the second handle also sees the first handle's appends, all ten bytes in
    // step order.
    ASSERT_TRUE(second.ReadAt(0, buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer, sizeof buffer), "abcdefghij");
}

TEST(PlatformFile, ReadOnlyFilesRefuseWrites) {
    TempDir dir;
    const std::u16string path = dir.WriteFile("data.bin", "abc");
    File file {kSystem};
    ASSERT_TRUE(file.Open(path.c_str(), FileAccess::Read, FileShare::ReadWrite, FileCreation::OpenExisting));
    // Starts at 99 so the check shows that a refused write reports zero bytes written.
    uint32_t written = 99;
    EXPECT_FALSE(file.Write("x", 1, &written));
    EXPECT_EQ(written, 0u);
}

TEST(PlatformFile, OpenRefusesWhatIsNoFile) {
    TempDir dir;
    const std::u16string missing = dir.PathOf("missing.bin");
    const std::u16string folder = dir.MakeFolder("folder");
    File file {kSystem};
    EXPECT_FALSE(file.Open(missing.c_str(), FileAccess::Read, FileShare::ReadWrite, FileCreation::OpenExisting));
    EXPECT_FALSE(file.Open(folder.c_str(), FileAccess::Read, FileShare::ReadWrite, FileCreation::OpenExisting));
    EXPECT_FALSE(file.Open(u"", FileAccess::Read, FileShare::ReadWrite, FileCreation::OpenExisting));
    // None of the three attempts leaves the handle open, so Size on it fails too.
    EXPECT_FALSE(file.IsOpen());
    uint64_t size = 0;
    EXPECT_FALSE(file.Size(&size));
}

TEST(PlatformFile, TwoWritersCanHoldOneFile) {
    TempDir dir;
    const std::u16string path = dir.WriteFile("shared.bin", "abc");
    File first {kSystem}, second {kSystem};
    ASSERT_TRUE(first.Open(path.c_str(), FileAccess::ReadWrite, FileShare::ReadWrite, FileCreation::OpenExisting));
    ASSERT_TRUE(second.Open(path.c_str(), FileAccess::ReadWrite, FileShare::ReadWrite, FileCreation::OpenExisting));
    File reader {kSystem};
    EXPECT_TRUE(reader.Open(path.c_str(), FileAccess::Read, FileShare::ReadWrite, FileCreation::OpenExisting));
}

// Readers share a range that a writer takes alone; a reader's handle,
// opened for reading only, can take it. The range lies past the end.
TEST(PlatformFile, SharedLocksExcludeOnlyAnExclusiveOne) {
    TempDir dir;
    const std::u16string path = dir.WriteFile("locked.bin", "abc");
    // 2^62 lies far past the 3-byte file, so the locked range covers no data.
    constexpr uint64_t kFar = uint64_t {1} << 62;
    File writer {kSystem}, reader {kSystem}, otherReader {kSystem};
    ASSERT_TRUE(writer.Open(path.c_str(), FileAccess::ReadWrite, FileShare::ReadWrite, FileCreation::OpenExisting));
    ASSERT_TRUE(reader.Open(path.c_str(), FileAccess::Read, FileShare::ReadWrite, FileCreation::OpenExisting));
    ASSERT_TRUE(otherReader.Open(path.c_str(), FileAccess::Read, FileShare::ReadWrite, FileCreation::OpenExisting));

    ASSERT_TRUE(reader.Lock(kFar, 1, 0, LockMode::Shared));
    EXPECT_TRUE(otherReader.Lock(kFar, 1, 0, LockMode::Shared));
    EXPECT_FALSE(writer.Lock(kFar, 1, 20, LockMode::Exclusive));
    reader.Unlock(kFar, 1);
    EXPECT_FALSE(writer.Lock(kFar, 1, 0, LockMode::Exclusive)) << "one shared holder is left";
    otherReader.Unlock(kFar, 1);
    // With both shared holders gone, the exclusive lock succeeds, and it then keeps a reader out
    // until it is unlocked.
    ASSERT_TRUE(writer.Lock(kFar, 1, 0, LockMode::Exclusive));
    EXPECT_FALSE(reader.Lock(kFar, 1, 20, LockMode::Shared));
    writer.Unlock(kFar, 1);
    EXPECT_TRUE(reader.Lock(kFar, 1, 0, LockMode::Shared));
}

TEST(PlatformFile, MovingTransfersTheHandle) {
    TempDir dir;
    const std::u16string path = dir.WriteFile("data.bin", "abc");
    File first {kSystem};
    ASSERT_TRUE(first.Open(path.c_str(), FileAccess::Read, FileShare::ReadWrite, FileCreation::OpenExisting));
    File second = std::move(first);
    // A moved-from File reports closed, and the new owner answers with the 3-byte size.
    EXPECT_FALSE(first.IsOpen());
    uint64_t size = 0;
    ASSERT_TRUE(second.Size(&size));
    EXPECT_EQ(size, 3u);
}

TEST(PlatformPath, AttributesTellFilesFromFolders) {
    TempDir dir;
    struct Case {
        std::u16string path;
        bool exists;
        bool directory;
    };
    // The missing path and the empty one both expect exists and directory to be false.
    const std::vector<Case> cases = {
        {dir.WriteFile("file.txt", "x"), true, false},
        {dir.MakeFolder("folder"), true, true},
        {dir.PathOf("missing"), false, false},
        {u"", false, false},
    };
    for (const Case& c : cases) {
        const PathAttributes attributes = QueryPathAttributes(c.path.c_str());
        EXPECT_EQ(attributes.exists, c.exists) << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(attributes.directory, c.directory);
    }
}

TEST(PlatformSystem, ReportsTheNtFamilyAndAMovingClock) {
    EXPECT_EQ(PlatformFamily(), kPlatformNT);
    Clock& clock = SystemClock();
    const uint32_t before = clock.TickCount();
    clock.Sleep(30);
    const uint32_t after = clock.TickCount();
    // Unsigned differences are wrap-safe; the system's tick may be as coarse
    // as 16 ms.
    EXPECT_GE(static_cast<uint32_t>(after - before), 14u);
    // The floor of 14 above is the 30 ms sleep less one 16 ms tick; this ceiling of 10000 only
    // catches a clock that jumped or a sleep far longer than asked.
    EXPECT_LT(static_cast<uint32_t>(after - before), 10000u);
    EXPECT_NE(SystemDefaultLocale(), 0u);
}

#ifndef _WIN32
// Linux takes the system locale from the environment, as Windows takes it
// from the regional settings.
TEST(PlatformSystem, SystemLocaleFollowsTheEnvironment) {
    struct Case {
        const char* lang;
        uint32_t lcid;
    };
    // C, POSIX, an empty LANG and the unknown xx_YY all reach SystemDefaultLocale's fallback; the
    // others keep only the part before '.' or '@', so zh_TW.UTF-8@x is looked up as zh_TW.
    const Case cases[] = {
        {"C", 0x0409},           {"POSIX", 0x0409},       {"", 0x0409},
        {"de_DE.UTF-8", 0x0407}, {"zh_CN.GB2312", 0x0804}, {"zh_TW.UTF-8@x", 0x0404},
        {"xx_YY", 0x0409},
    };
    // These variables belong to the whole process, so their values are saved for restoring at the
    // end; they are copied into strings because a later setenv may invalidate what getenv
    // returned.
    const char* saved[] = {std::getenv("LC_ALL"), std::getenv("LC_COLLATE"), std::getenv("LANG")};
    const std::string savedValues[] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "",
                                       saved[2] ? saved[2] : ""};
    // LC_ALL and LC_COLLATE are read before LANG, so both must be unset for LANG to decide.
    unsetenv("LC_ALL");
    unsetenv("LC_COLLATE");
    for (const Case& c : cases) {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(SystemDefaultLocale(), c.lcid) << c.lang;
    }
    setenv("LANG", "en_GB.UTF-8", 1);
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    EXPECT_EQ(SystemDefaultLocale(), 0x040Cu);  // LC_ALL wins

    const char* names[] = {"LC_ALL", "LC_COLLATE", "LANG"};
    // Every check above is an EXPECT, which does not return early, so this restore always runs.
    for (int i = 0; i < 3; ++i) {
        if (saved[i] != nullptr) {
            setenv(names[i], savedValues[i].c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
}
#endif

// Builds the string from an explicit length so that embedded zero bytes, including the terminator
// the expected strings carry, are kept.
std::string Bytes(const char* text, int32_t length) {
    return std::string(text, static_cast<size_t>(length));
}

TEST(PlatformMultiByte, ConvertsToTheNamedCodePages) {
    struct Case {
        uint32_t codePage;
        std::u16string text;
        std::string expected;  // terminator included
    };
    const std::vector<Case> cases = {
        {1252, u"caf\u00E9", std::string("caf\xE9", 4) + '\0'},
        {936, u"\u4E2D\u6587", std::string("\xD6\xD0\xCE\xC4", 4) + '\0'},
        {950, u"\u4E2D\u6587", std::string("\xA4\xA4\xA4\xE5", 4) + '\0'},
        {1252, u"\u4E2D", std::string("?") + '\0'},  // the code page's default character
        {936, u"A\u00E9", std::string("A\xA8\xA6", 3) + '\0'},
    };
    for (const Case& c : cases) {
        // With a null target and zero capacity, ToMultiByte only measures, and -1 makes the
        // terminator count, so the first case needs its 4 bytes plus 1.
        const int32_t needed = ToMultiByte(c.codePage, c.text.c_str(), -1, nullptr, 0);
        ASSERT_EQ(needed, static_cast<int32_t>(c.expected.size())) << c.codePage;
        std::vector<char> buffer(static_cast<size_t>(needed) + 4, 'x');
        const int32_t written =
            ToMultiByte(c.codePage, c.text.c_str(), -1, buffer.data(), static_cast<int32_t>(buffer.size()));
        ASSERT_EQ(written, needed);
        EXPECT_EQ(Bytes(buffer.data(), written), c.expected) << c.codePage;
    }
}

TEST(PlatformMultiByte, FailsWithZeroAsTheSystemCallDoes) {
    // Capacity 3 against a -1 source fails because abc plus its terminator needs 4, and
    // ToMultiByte then returns 0 rather than a partial count.
    char buffer[8] = {};
    // One byte short of the terminator.
    EXPECT_EQ(ToMultiByte(1252, u"abc", -1, buffer, 3), 0);
    // A counted source converts exactly its units, without a terminator.
    EXPECT_EQ(ToMultiByte(1252, u"abcdef", 2, buffer, sizeof buffer), 2);
    EXPECT_EQ(Bytes(buffer, 2), "ab");
    EXPECT_EQ(ToMultiByte(1252, u"abc", 0, buffer, sizeof buffer), 0);
    EXPECT_EQ(ToMultiByte(1252, nullptr, -1, buffer, sizeof buffer), 0);
    // kCodePageAnsi is replaced by the ANSI code page of the system locale before conversion, so
    // it measures like any named page.
    EXPECT_GT(ToMultiByte(kCodePageAnsi, u"abc", -1, nullptr, 0), 0);
}

TEST(PlatformCompare, OrdersLinguistically) {
    constexpr uint32_t kEnglish = 0x0409;
    // kStringSort is in both flag sets, so punctuation weighs like letters, which the '_' case
    // relies on; the only difference between kCaseless and kStringSort alone is kIgnoreCase.
    constexpr uint32_t kCaseless = kIgnoreCase | kStringSort;
    struct Case {
        const char16_t* first;
        int32_t firstLength;
        const char16_t* second;
        uint32_t flags;
        int expected;
    };
    // The second string always ends at its terminator; a firstLength of 3 compares only abc, and a
    // firstLength of 0 gives an empty string whatever the pointer holds.
    const Case cases[] = {
        {u"apple", -1, u"Apple", kCaseless, kCompareEqual},
        {u"apple", -1, u"Apple", kStringSort, kCompareLess},  // small letters first
        {u"apple", -1, u"banana", kCaseless, kCompareLess},
        {u"Banana", -1, u"apple", kCaseless, kCompareGreater},
        {u"\u00E9", -1, u"f", kCaseless, kCompareLess},       // not by code unit
        {u"\u00C9cole", -1, u"\u00E9cole", kCaseless, kCompareEqual},
        {u"_", -1, u"a", kCaseless, kCompareLess},
        {u"abcdef", 3, u"abc", kCaseless, kCompareEqual},
        {u"", -1, u"", kCaseless, kCompareEqual},
        {u"x", 0, u"", kCaseless, kCompareEqual},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareUtf16(kEnglish, c.flags, c.first, c.firstLength, c.second, -1), c.expected)
            << std::string(c.first, c.first + 3) << " flags " << c.flags;
    }
}

TEST(PlatformCompare, RefusesAnUnknownLocale) {
    // The test expects this identifier to have no ICU locale name, so CollatorFor opens nothing
    // and CompareUtf16 fails; CompareMultiByte fails earlier, at its IcuLocaleName check, before
    // any conversion.
    EXPECT_EQ(CompareUtf16(0x7FFF7FFF, kIgnoreCase | kStringSort, u"a", -1, u"b", -1),
              kCompareFailed);
    EXPECT_EQ(CompareMultiByte(0x7FFF7FFF, kIgnoreCase | kStringSort, "a", -1, "b", -1),
              kCompareFailed);
}

TEST(PlatformCompare, ComparesMultiByteTextOfTheLocale) {
    constexpr uint32_t kCaseless = kIgnoreCase | kStringSort;
    // 0x0409 falls to AnsiCodePage's default case, so both byte strings are read as code page 1252
    // before the caseless collation.
    EXPECT_EQ(CompareMultiByte(0x0409, kCaseless, "Apple", -1, "apple", -1), kCompareEqual);
    // The single byte is compared as the character it converts to, not by its byte value.
    EXPECT_EQ(CompareMultiByte(0x0409, kCaseless, "\xE9", -1, "f", -1), kCompareLess);
    // Two different Chinese words in code page 936.
    EXPECT_NE(CompareMultiByte(0x0804, kCaseless, "\xD6\xD0", -1, "\xCE\xC4", -1), kCompareEqual);
    // 0x0804 hits AnsiCodePage's first switch and gives 936; the two checks require only that the
    // words differ and that conversion succeeded, not which one sorts first.
    EXPECT_NE(CompareMultiByte(0x0804, kCaseless, "\xD6\xD0", -1, "\xCE\xC4", -1), kCompareFailed);
}

}  // namespace
}  // namespace lexstore::platform
