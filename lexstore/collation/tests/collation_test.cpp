#include "collation/string_compare.h"
#include "collation/unicode_string.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lexstore {
namespace {

int Sign(int32_t value) { return (value > 0) - (value < 0); }

struct Variant {
    const char* name;
    std::function<std::unique_ptr<CStringCompare>()> make;
};

const Variant kVariants[] = {
    {"CRT", [] { return std::make_unique<CStringCompareCRT>(); }},
    {"NT", [] { return std::make_unique<CStringCompareNT>(); }},
    {"9x", [] { return std::make_unique<CStringCompare9x>(); }},
};

// What every variant agrees on, with its default flags (case-insensitive).
TEST(StringCompare, EveryVariantHonoursLengthsAndTerminators) {
    struct Case {
        const char16_t* first;
        int32_t firstLength;
        const char16_t* second;
        int32_t secondLength;
        int sign;
    };
    const Case cases[] = {
        {u"", -1, u"", -1, 0},
        {u"abc", 0, u"", -1, 0},             // counted 0 is the empty string
        {u"abcdef", 3, u"abc", -1, 0},       // no terminator needed at the count
        {u"abcdef", 3, u"abcd", 4, -1},
        {u"Apple", -1, u"apple", -1, 0},
        {u"apple", -1, u"banana", -1, -1},
        {u"pear", -1, u"Peach", -1, 1},
    };
    for (const Variant& variant : kVariants) {
        const std::unique_ptr<CStringCompare> compare = variant.make();
        for (const Case& c : cases) {
            EXPECT_EQ(Sign(compare->Compare(c.first, c.firstLength, c.second, c.secondLength)),
                      c.sign)
                << variant.name << ": " << std::string(c.first, c.first + 3);
        }
        EXPECT_EQ(compare->Compare(u"abc", u"abd") < 0, true) << variant.name;
    }
}

TEST(StringCompareCRT, OrdersByCodeUnitOrFoldedCodeUnit) {
    struct Case {
        uint32_t flags;
        const char16_t* first;
        const char16_t* second;
        int32_t expected;
    };
    const Case cases[] = {
        {kFlagsStringSort, u"Apple", u"apple", -1},           // 0x41 before 0x61
        {kFlagsStringSortIgnoreCase, u"Apple", u"apple", 0},
        {kFlagsStringSortIgnoreCase, u"Z", u"_", 0x7A - 0x5F},  // folds to lower case
        {kFlagsStringSort, u"Z", u"_", -1},
        {kFlagsStringSortIgnoreCase, u"a", u"c", -2},          // difference of the units
        {kFlagsStringSortIgnoreCase, u"\u00C9", u"\u00E9", 0xC9 - 0xE9},  // only A to Z fold
        {kFlagsStringSort, u"\uFFFF", u"a", 1},                // units are unsigned
        {kFlagsStringSort, u"ab", u"abc", -1},
        {0x0000, u"b", u"B", 1},                               // no bit set: exact
        {0x0003, u"b", u"B", 0},                               // other bits are ignored
    };
    for (const Case& c : cases) {
        CStringCompareCRT compare;
        compare.SetFlags(c.flags);
        EXPECT_EQ(compare.Compare(c.first, -1, c.second, -1), c.expected)
            << std::string(c.first, c.first + 1) << " flags " << c.flags;
    }
}

TEST(StringCompareCRT, LocaleIsKeptButUnused) {
    CStringCompareCRT compare;
    EXPECT_EQ(compare.Flags(), kFlagsStringSortIgnoreCase);
    compare.SetLocale(0x0804);
    EXPECT_EQ(compare.Locale(), 0x0804u);
    EXPECT_GT(compare.Compare(u"\u00E9", u"f"), 0);  // code-unit order, whatever the locale
}

TEST(StringCompareNT, UsesThePlatformCollation) {
    CStringCompareNT compare;
    compare.SetLocale(0x0409);
    // A code-unit comparison would put e-acute after f.
    EXPECT_LT(compare.Compare(u"\u00E9", u"f"), 0);
    EXPECT_EQ(compare.Compare(u"\u00C9COLE", u"\u00E9cole"), 0);
    compare.SetFlags(kFlagsStringSort);
    EXPECT_NE(compare.Compare(u"\u00C9cole", u"\u00E9cole"), 0);
    EXPECT_EQ(compare.Compare(u"\u00E9cole", u"\u00E9cole"), 0);
}

// Where the platform has sort keys, their byte order is Compare's order for
// every pair, under each locale and set of flags; a refused locale has none.
TEST(StringCompareNT, SortKeysOrderAsCompareDoes) {
    const std::u16string texts[] = {u"",      u"a",     u"A",      u"ab",    u"aB",    u"\u00E9cole", u"\u00C9COLE",
                                    u"ecole", u"co-op", u"coop",   u"co op", u"_",     u"Z",          u"\u4E2D\u6587",
                                    u"\u4E2D", u"10",  u"9",      u"a\u0301", u"\u00E1", u"zz",     u"ZZ"};
    CStringCompareNT compare;
    std::string key;
    if (!compare.SortKey(u"a", &key)) GTEST_SKIP() << "the platform compares without sort keys";
    for (const uint32_t locale : {0x0409u, 0x0804u}) {
        for (const uint32_t flags : {0u, kFlagsStringSort, kFlagsStringSortIgnoreCase}) {
            compare.SetLocale(locale);
            compare.SetFlags(flags);
            for (const std::u16string& first : texts) {
                std::string firstKey;
                ASSERT_TRUE(compare.SortKey(first.c_str(), &firstKey));
                for (const std::u16string& second : texts) {
                    ASSERT_TRUE(compare.SortKey(second.c_str(), &key));
                    EXPECT_EQ(Sign(std::string_view(firstKey).compare(key)),
                              Sign(compare.Compare(first.c_str(), second.c_str())))
                        << "locale " << locale << " flags " << flags << " item " << (&first - texts) << " vs "
                        << (&second - texts);
                }
            }
        }
    }
    compare.SetLocale(0x7FFF7FFF);
    EXPECT_FALSE(compare.SortKey(u"a", &key));
}

// A locale the platform refuses sends every comparison to the CRT fallback,
// which always carries the current flags.
TEST(StringCompareNT, FallsBackWithTheCurrentFlagsWhenThePlatformRefuses) {
    struct Case {
        uint32_t flags;
        int sign;  // of Compare("Z", "_"): the linguistic order puts "_" first
    };
    const Case cases[] = {{kFlagsStringSort, -1}, {kFlagsStringSortIgnoreCase, 1}};
    for (const Case& c : cases) {
        CStringCompareNT compare;
        compare.SetFlags(c.flags);
        EXPECT_EQ(Sign(compare.Compare(u"Z", u"_")), 1) << "the platform answers";
        compare.SetLocale(0x7FFF7FFF);
        EXPECT_EQ(Sign(compare.Compare(u"Z", u"_")), c.sign) << "flags " << c.flags;
        EXPECT_EQ(Sign(compare.Compare(u"\u00E9", u"f")), 1) << "code-unit order";
    }
}

TEST(StringCompare9x, ChoosesTheCodePageFromTheLocale) {
    EXPECT_EQ(CStringCompare9x::CodePageFor(1028), 950u);
    EXPECT_EQ(CStringCompare9x::CodePageFor(1033), 1252u);
    EXPECT_EQ(CStringCompare9x::CodePageFor(2052), 936u);
    EXPECT_EQ(CStringCompare9x::CodePageFor(1041), 0u);  // the system's ANSI code page
}

TEST(StringCompare9x, ComparesInTheLocalesCodePage) {
    CStringCompare9x compare;
    compare.SetLocale(1033);
    // Outside code page 1252 both words become "??".
    EXPECT_EQ(compare.Compare(u"\u4E2D\u6587", u"\u65E5\u672C"), 0);
    EXPECT_EQ(compare.Compare(u"Caf\u00C9", u"caf\u00E9"), 0);
    EXPECT_LT(compare.Compare(u"\u00E9", u"f"), 0);

    compare.SetLocale(2052);
    EXPECT_NE(compare.Compare(u"\u4E2D\u6587", u"\u65E5\u672C"), 0);
    EXPECT_EQ(compare.Compare(u"\u4E2D\u6587", -1, u"\u4E2D\u6587\u5B57", 2), 0);
}

TEST(StringCompare9x, FallsBackWithTheCurrentFlagsWhenThePlatformRefuses) {
    CStringCompare9x compare;
    compare.SetLocale(0x7FFF7FFF);
    compare.SetFlags(kFlagsStringSort);
    EXPECT_EQ(Sign(compare.Compare(u"Z", u"_")), -1);
    compare.SetFlags(kFlagsStringSortIgnoreCase);
    EXPECT_EQ(Sign(compare.Compare(u"Z", u"_")), 1);
}

TEST(UnicodeString, AssignCopiesAndTerminates) {
    CUnicodeString text;
    text.Assign(u"word");
    EXPECT_EQ(std::u16string(text.Wide()), u"word");

    // Copying stops at a NUL in the source; the rest is zero up to the count.
    const char16_t source[] = {u'a', u'b', u'\0', u'c', u'd', u'e'};
    text.Assign(source, 5);
    const char16_t expected[] = {u'a', u'b', 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(text.Wide()[i], expected[i]) << i;

    text.Assign(u"abcdef", 3);
    EXPECT_EQ(std::u16string(text.Wide()), u"abc");
    text.Assign(u"abc", 0);
    EXPECT_EQ(std::u16string(text.Wide()), u"");
}

TEST(UnicodeString, ToMultiByteConvertsAndOwnsTheResult) {
    CUnicodeString text;
    text.Assign(u"\u4E2D\u6587");
    EXPECT_EQ(std::string(text.ToMultiByte(936)), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(std::string(text.ToMultiByte(1252)), "??");
    EXPECT_EQ(text.Narrow(), text.ToMultiByte(950));
    EXPECT_EQ(std::string(text.Narrow()), "\xA4\xA4\xA4\xE5");
    // A code page that does not exist converts to the empty string.
    EXPECT_EQ(std::string(text.ToMultiByte(12345)), "");
}

}  // namespace
}  // namespace lexstore
