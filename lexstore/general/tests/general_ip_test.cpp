// IP-address dictionaries: address parsing, host names, ranges, the key
// rewrite and the address written into entries.
#include "format/byte_order.h"
#include "general/ip_address.h"
#include "general/search_engine_general.h"
#include "general/tests/dictionary_fixture.h"
#include "service/module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lexstore::testing {
namespace {

// Packs four octets with the first one highest: Address(192, 168, 0, 0) is 0xC0A80000, or
// 3232235520.
constexpr uint32_t Address(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

TEST(IpAddress, ParsesDottedQuadsAsTheCLibraryReadsNumbers) {
    struct Case {
        std::string text;
        bool ok;
        uint32_t address;
    };
    const Case cases[] = {
        {"192.168.1.1", true, Address(192, 168, 1, 1)},
        {" 10.0.0.1", true, Address(10, 0, 0, 1)},
        {"1..2.3", true, Address(1, 0, 2, 3)},              // an empty part reads as 0
        {"1 2.3.4.5", true, Address(1, 3, 4, 5)},           // reading stops at the space
        {"1.2.3.4.5", false, 0},                            // four dots
        {"1 2.3.4.", true, Address(1, 3, 4, 0)},
        {"1.2.3.4" + std::string(30, ' '), true, Address(1, 2, 3, 4)},
        {std::string(28, ' ') + "1.2.3.4", false, 0},       // only 31 characters count
        {"10.0.0.1.5", false, 0},
        {"10.0.0.x", false, 0},
        {"1.2.3.300", false, 0},
        {"1.2.3", false, 0},
        {"", false, 0},
        {"99999999999.1.1.1", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t address = 0;
        EXPECT_EQ(ParseDottedQuad(c.text, &address), c.ok) << "'" << c.text << "'";
        // The address is checked only where parsing succeeds; what a failed parse leaves in it is
        // not part of the case.
        if (c.ok) {
            EXPECT_EQ(address, c.address) << c.text;
        }
    }
}

TEST(IpAddress, ValidatesHostNames) {
    struct Case {
        std::string text;
        int result;
        std::string after;
    };
    // result is ValidateHostName's return value: 0 or 1 for the accepted cases here and a negative
    // number for the refused ones. A non-empty after is what the text must read once the call
    // returns.
    const Case cases[] = {
        {"nameonly", 1, "nameonly"},
        {"ab://nameonly", -1, "ab://nameonly"},
        {"abcdefghijk://host.com", -1, ""},           // a scheme of 11 characters
        {"abcdefghij://host.com", 0, ""},             // and of 10
        {"aa..bb", -1, ""},
        {"aa.bb..cc", -3, ""},
        {"localhost.", 0, "localhost"},               // the trailing dot goes
        {"example.com", 0, "example.com"},
        {"  example.com", 0, ""},
        {"", -1, ""},
        {"   ", -1, ""},
        {"ab://", -2, ""},
        {"ab://.x", -2, ""},
        {"a_b.com", -3, ""},
        {"host.ex ample", -3, ""},
        {"a+b://host.com", -1, ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(ValidateHostName(&text), c.result) << "'" << c.text << "'";
        if (!c.after.empty()) {
            EXPECT_EQ(text, c.after);
        }
    }
    EXPECT_EQ(ValidateHostName(nullptr), -1);
}

// Lays out only what FindRange reads: the block's total size in its first 4 bytes, the starts from
// byte 16 on at 4 bytes each, and 4 more bytes at the end. Five starts make 40 bytes.
std::vector<uint8_t> RangeBlock(const std::vector<uint32_t>& starts) {
    std::vector<uint8_t> block(20 + 4 * starts.size(), 0);
    WriteU32LE(block.data(), static_cast<uint32_t>(block.size()));
    for (size_t k = 0; k < starts.size(); ++k) WriteU32LE(block.data() + 16 + 4 * k, starts[k]);
    return block;
}

TEST(IpAddress, FindsTheRangeOfAnAddress) {
    const std::vector<uint32_t> starts = {10, 20, 30, 40, 50};
    const std::vector<uint8_t> block = RangeBlock(starts);
    struct Case {
        uint32_t address;
        LexResult result;
        uint32_t index;
    };
    // An address belongs to the last range whose start is not above it. So 45 falls to index 3
    // (start 40), 19 to index 0, and anything from 50 up to index 4, while 5 and 0 lie below the
    // first start.
    const Case cases[] = {{5, LEX_E_NOTFOUND, 0}, {10, LEX_OK, 0}, {19, LEX_OK, 0}, {20, LEX_OK, 1},
                          {45, LEX_OK, 3},        {50, LEX_OK, 4}, {0xFFFFFFFF, LEX_OK, 4}, {0, LEX_E_NOTFOUND, 0}};
    for (const Case& c : cases) {
        uint32_t index = 99, start = 99;
        EXPECT_EQ(FindRange(block.data(), static_cast<uint32_t>(block.size()), c.address, &index, &start), c.result)
            << c.address;
        if (c.result == LEX_OK) {
            EXPECT_EQ(index, c.index) << c.address;
            EXPECT_EQ(start, starts[c.index]);
        }
    }
    uint32_t index = 0, start = 0;
    // A block said to be only 4 bytes long is refused as an argument.
    EXPECT_EQ(FindRange(block.data(), 4, 7, &index, &start), LEX_E_INVALIDARG);
}

std::vector<uint8_t> Utf16Buffer(const std::u16string& text, size_t bytes) {
    // Unwritten bytes keep 0xEE so that a missing terminator shows; the text and its zero unit are
    // written only as far as whole units fit.
    std::vector<uint8_t> buffer(bytes, 0xEE);
    for (size_t i = 0; i <= text.size() && 2 * i + 1 < bytes; ++i) {
        WriteU16LE(buffer.data() + 2 * i, i < text.size() ? text[i] : 0);
    }
    return buffer;
}

std::u16string TextOf(const std::vector<uint8_t>& buffer) {
    std::u16string text;
    // Reads units up to the first zero or the buffer's end, whichever comes first.
    for (size_t i = 0; 2 * i + 1 < buffer.size() && ReadU16LE(buffer.data() + 2 * i) != 0; ++i) {
        text += static_cast<char16_t>(ReadU16LE(buffer.data() + 2 * i));
    }
    return text;
}

TEST(IpAddress, PatchesBothElementsWithTheAddress) {
    struct Case {
        const char* name;
        std::u16string placeholder;
        std::u16string basePlaceholder;
        uint32_t address;
        size_t room;
        LexResult result;
        std::u16string expectedWord;  // empty: text unchanged
    };
    const Case cases[] = {
        {"short word grows", u"ip", u"ip", Address(10, 0, 0, 1), 32, LEX_OK, u"10.0.0.1"},
        {"long word shrinks", u"12345678901", u"12345678901", Address(1, 2, 3, 4), 2, LEX_OK, u"1.2.3.4"},
        {"longest address", u"abcdefgh", u"abcdefgh", Address(255, 255, 255, 255), 32, LEX_OK, u"255.255.255.255"},
        {"twelve characters", u"123456789012", u"123456789012", Address(1, 2, 3, 4), 32, LEX_E_NOTFOUND, u""},
        {"lengths differ", u"ab", u"abc", Address(1, 2, 3, 4), 32, LEX_E_NOTFOUND, u""},
        {"no room to grow", u"x", u"x", Address(255, 255, 255, 255), 4, LEX_E_NOTFOUND, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry text holds two CDATA elements, one per element name, with the placeholder in
        // the first and basePlaceholder in the second, then a tail. The patch must put the dotted
        // address into both.
        const std::u16string text = u"<\u5355\u8BCD><![CDATA[" + c.placeholder + u"]]></\u5355\u8BCD>" +
                                    u"<\u5355\u8BCD\u539F\u578B><![CDATA[" + c.basePlaceholder +
                                    u"]]></\u5355\u8BCD\u539F\u578B>tail";
        const size_t size = 2 * text.size() + c.room;
        std::vector<uint8_t> buffer = Utf16Buffer(text, size);
        EXPECT_EQ(PatchEntryText(c.address, static_cast<uint32_t>(size), buffer.data()), c.result);
        // Whatever the outcome, the buffer's last unit must be zero, even though Utf16Buffer left
        // it as 0xEE whenever room exceeds 2.
        EXPECT_EQ(ReadU16LE(buffer.data() + size - 2), 0) << "terminated within the buffer";
        const std::u16string after = TextOf(buffer);
        if (c.result == LEX_OK) {
            EXPECT_EQ(after, lexbuild::IpEntryText(c.expectedWord, u"tail"));
        } else if (c.placeholder.size() > 11 || c.room < 8) {
            EXPECT_EQ(after.substr(0, text.size() - 2), text.substr(0, text.size() - 2)) << "nothing moved";
        }
    }
}

class IpDictionaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = WriteDictionary(m_dir, "ip.dic",
                                 CompileIp({{0, u" zero"}, {Address(192, 168, 0, 0), u" lan"},
                                            {Address(192, 169, 0, 0), u" after"}}));
        ASSERT_EQ(m_engine.Open(m_path.c_str(), ACCESS_READ), LEX_OK);
    }

    LexResult Find(const std::u16string& query, std::u16string* key, uint32_t* index, uint32_t* match) {
        *key = query;
        // Find rewrites the key in place, so the buffer gets 16 units: room for the ten digits of
        // the largest range start and a terminator. The result is then cut back at the first zero.
        key->resize(16, u'\0');
        const LexResult result = m_engine.Find(key->data(), index, match);
        key->resize(std::char_traits<char16_t>::length(key->c_str()));
        return result;
    }

    std::u16string Entry(uint32_t index, LexResult* result = nullptr) {
        uint32_t size = 0, tag = 0;
        // The first call, with no buffer, asks only for the size. The second reads into a buffer
        // of exactly that size, which must then be reported back unchanged.
        EXPECT_EQ(m_engine.GetEntry(index, nullptr, &size, &tag), LEX_OK);
        std::vector<uint8_t> buffer(size, 0xEE);
        const LexResult got = m_engine.GetEntry(index, buffer.data(), &size, &tag);
        if (result != nullptr) *result = got;
        EXPECT_EQ(size, buffer.size());
        return TextOf(buffer);
    }

    TempDir m_dir;
    std::u16string m_path;
    CSearchEngineGeneral m_engine;
};

TEST_F(IpDictionaryTest, FindRewritesTheKeyToTheRangeStart) {
    std::u16string key;
    uint32_t index = 0, match = 0;
    ASSERT_EQ(Find(u"192.168.1.1", &key, &index, &match), LEX_OK);
    EXPECT_EQ(key, u"3232235520");  // 192.168.0.0
    EXPECT_EQ(match, static_cast<uint32_t>(MatchExact));
    EXPECT_EQ(Entry(index), lexbuild::IpEntryText(u"192.168.1.1", u" lan"));

    ASSERT_EQ(Find(u"255.255.255.255", &key, &index, &match), LEX_OK);
    EXPECT_EQ(key, u"3232301056");  // above the last start: the last range
    ASSERT_EQ(Find(u" 8.8.4.4", &key, &index, &match), LEX_OK);
    EXPECT_EQ(key, u"0");
    // The address shown is the last one asked for, whichever entry is read.
    EXPECT_EQ(Entry(0).substr(0, 20), lexbuild::IpEntryText(u"8.8.4.4", u"").substr(0, 20));
}

TEST_F(IpDictionaryTest, QueriesThatAreNoAddressLeaveTheKeyAlone) {
    for (const std::u16string query : {u"1.2.3.300", u"nameonly", u"10.0.0.x", u"aa..bb", u""}) {
        std::u16string key;
        uint32_t index = 0, match = 0;
        // Each query fails as an invalid argument, and the key buffer is left holding the query as
        // given.
        EXPECT_EQ(Find(query, &key, &index, &match), LEX_E_INVALIDARG) << std::string(query.begin(), query.end());
        EXPECT_EQ(key, query);
    }
    // Before any address was asked for, entries show 255.255.255.255.
    EXPECT_EQ(Entry(0).substr(0, 28), lexbuild::IpEntryText(u"255.255.255.255", u"").substr(0, 28));
}

TEST_F(IpDictionaryTest, HostNamesAreResolved) {
    std::u16string key;
    uint32_t index = 0, match = 0;
    ASSERT_EQ(Find(u"localhost.", &key, &index, &match), LEX_OK);
    EXPECT_EQ(key, u"0");
    EXPECT_EQ(Entry(index).substr(0, 22), lexbuild::IpEntryText(u"127.0.0.1", u"").substr(0, 22));
}

TEST_F(IpDictionaryTest, AddressesBelowTheFirstRangeAreNotFound) {
    const std::u16string path = WriteDictionary(m_dir, "high.dic", CompileIp({{Address(10, 0, 0, 0), u"ten"}}));
    ASSERT_EQ(m_engine.Open(path.c_str(), ACCESS_READ), LEX_OK);
    std::u16string key;
    uint32_t index = 0, match = 0;
    EXPECT_EQ(Find(u"9.255.255.255", &key, &index, &match), LEX_E_NOTFOUND);
    EXPECT_EQ(key, u"9.255.255.255");
    ASSERT_EQ(Find(u"10.0.0.0", &key, &index, &match), LEX_OK);
    EXPECT_EQ(key, u"167772160");
}

TEST_F(IpDictionaryTest, EntriesReportTheirRoomAndRefuseSimilarSearch) {
    uint32_t size = 0, tag = 0;
    ASSERT_EQ(m_engine.GetEntry(0, nullptr, &size, &tag), LEX_OK);
    const uint32_t length = static_cast<uint32_t>(2 * (lexbuild::IpEntryText(u"0", u" zero").size() + 1));
    // The size reported is the stored text with its terminator plus kAddressRoom (32) bytes for
    // the address; one byte fewer, or only 31, is refused.
    EXPECT_EQ(size, length + 32);
    std::vector<uint8_t> buffer(size);
    uint32_t small = size - 1;
    EXPECT_EQ(m_engine.GetEntry(0, buffer.data(), &small, &tag), LEX_E_BUFFERTOOSMALL);
    small = 31;
    EXPECT_EQ(m_engine.GetEntry(0, buffer.data(), &small, &tag), LEX_E_BUFFERTOOSMALL);
    int32_t count = 5;
    uint32_t indexes[5];
    // Similar search is refused on an IP dictionary.
    EXPECT_EQ(m_engine.FindSimilar(u"lan", 0, 1, &count, indexes), LEX_E_NOTSUPPORTED);
    count = 5;
    // Wildcards work on the decimal keys; a literal prefix would be read as
    // an address, so this pattern starts with one.
    EXPECT_EQ(m_engine.FindWildcard(u"?2*", 0, 1, &count, indexes), LEX_OK);
    EXPECT_EQ(count, 2);  // 3232235520 and 3232301056
}

TEST_F(IpDictionaryTest, TheStoreServiceHandsOutPatchedEntries) {
    LexStore store;
    ILexStore& host = store;
    ASSERT_EQ(host.Open(reinterpret_cast<const lex_char*>(m_path.c_str()), LEXSTORE_ACCESS_READ), 0);
    std::u16string key = u"192.168.7.7";
    key.resize(16, u'\0');
    uint32_t index = 0, match = 0;
    // The key buffer again has 16 units for the rewritten decimal key.
    ASSERT_EQ(host.Find(reinterpret_cast<lex_char*>(key.data()), &index, &match), 0);
    uint32_t tag = 0, total = 0;
    void* out = nullptr;
    ASSERT_EQ(host.GetEntry(index, &tag, &total, 2, 0, &out), 0);
    const std::u16string expected = lexbuild::IpEntryText(u"192.168.7.7", u" lan");
    // The total is 2 bytes more than the entry size GetEntry would report: the text built with the
    // word 3232235520, its terminator and 32 bytes of room. Those 2 leading bytes are skipped
    // before reading the text, which carries the patched address.
    EXPECT_EQ(total, 2 * (lexbuild::IpEntryText(u"3232235520", u" lan").size() + 1) + 32 + 2);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(out) + 2, static_cast<uint8_t*>(out) + total);
    EXPECT_EQ(TextOf(bytes), expected);
    // The buffer the service handed out is given back to it.
    host.FreeBuffer(out);
}

}  // namespace
}  // namespace lexstore::testing
