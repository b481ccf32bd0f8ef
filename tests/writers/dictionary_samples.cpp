/*
 * Supplies fixed inputs for the writers' tests: eight dictionary entries already in KeyBefore
 * order, five named layouts and ten labelled IP ranges. Layout sets only the codec, block size and
 * leaf size, and each sample changes a few more fields over DictionaryLayout's defaults. The range
 * texts are built with IpEntryText and Utf16Bytes, so they are in the same UTF-16LE form the
 * writer stores.
 */
#include "writers/dictionary_samples.h"

namespace lexstore::writers {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The first octet goes in the highest byte: Address(10, 0, 1, 0) is 167772416.
constexpr uint32_t Address(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}

DictionaryLayout Layout(uint32_t codec, uint32_t blockSize, uint32_t mostKeysPerLeaf) {
    DictionaryLayout layout;
    layout.codec = codec;
    layout.blockSize = blockSize;
    layout.mostKeysPerLeaf = mostKeysPerLeaf;
    return layout;
}

}  // namespace

// The order holds under KeyBefore. "Apple" and "apple" fold equal, "b" comes before "band" as its
// prefix, and "band" before "Bandana". U+00C4 (0xC4) follows every ASCII key, and 0x5355 follows
// that. The tags include both 0 and 0xFFFFFFFF.
std::vector<DictionaryEntry> SampleEntries() {
    return {
        {u"Apple", 7, Bytes("a company")},
        {u"apple", 0, {}},
        {u"b", 1, Bytes("bee")},
        {u"band", 2, {}},
        {u"Bandana", 3, Bytes("a scarf")},
        {u"cherry", 0xFFFFFFFF, Bytes("red")},
        {u"\u00C4rger", 4, Bytes("trouble")},
        {u"\u5355\u8BCD", 5, {}},
    };
}

// A block size of 1 gives one block per image byte, each with its own 4-byte table entry. 65539 is
// larger than the image, so the count's minimum of one block applies. zlib level 0 still writes
// zlib streams, only uncompressed inside.
std::vector<NamedLayout> SampleLayouts() {
    std::vector<NamedLayout> layouts;
    layouts.push_back({"zlib, 7-byte blocks, a leaf per key", Layout(1, 7, 1)});

    DictionaryLayout reversed = Layout(0, 13, 2);
    reversed.areasReversed = true;
    reversed.recordsReversed = true;
    reversed.checksum = false;
    layouts.push_back({"stored, 13-byte blocks, areas and records reversed, no checksum", reversed});

    DictionaryLayout bytewise = Layout(0, 1, 3);
    bytewise.shareRecords = true;
    bytewise.userData = {0x00, 0xFF, 0x5A};
    layouts.push_back({"stored, 1-byte blocks, shared records, 3 bytes of user data", bytewise});

    DictionaryLayout single = Layout(1, 65539, 100);
    single.userData = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
    single.imageSlack = 101;
    single.zlibLevel = 9;
    layouts.push_back({"zlib, one short block, one bucket, slack after the areas", single});

    DictionaryLayout scans = Layout(1, 2, 1);
    scans.minScanRecords = 0;
    scans.zlibLevel = 0;
    scans.recordsReversed = true;
    layouts.push_back({"zlib stored streams, 2-byte blocks, no scan minimum", scans});
    return layouts;
}

// Wraps word and baseForm each in a CDATA section inside the two elements named by the escaped
// units, then adds rest unchanged.
std::u16string IpEntryText(const std::u16string& word, const std::u16string& baseForm, const std::u16string& rest) {
    return u"<\u5355\u8BCD><![CDATA[" + word + u"]]></\u5355\u8BCD><\u5355\u8BCD\u539F\u578B><![CDATA[" + baseForm +
           u"]]></\u5355\u8BCD\u539F\u578B>" + rest;
}

std::vector<SampleRange> SampleRanges() {
    auto text = [](const std::u16string& body) { return Utf16Bytes(body, true); };
    // The compiler's own form: the range's start in decimal in both places.
    auto decimal = [&](uint32_t start, const std::u16string& rest, bool terminated) {
        // The word and the base form both become the start in decimal, and the terminator is
        // written only when asked for.
        const std::u16string key = DecimalKey(start);
        return Utf16Bytes(IpEntryText(key, key, rest), terminated);
    };
    // 15 units, the widest dotted form.
    const std::u16string dotted = u"000.000.000.000";
    // The starts rise numerically as WriteIpDictionary requires. Their decimal keys also keep this
    // order: "0", then the nine-digit keys beginning 167772, then "3232235520".
    return {
        {"15-unit placeholders", {Address(0, 0, 0, 0), 10, text(IpEntryText(dotted, dotted, u" reserved"))}},
        {"no word element", {Address(10, 0, 0, 0), 11, text(u"private network")}},
        {"1-unit placeholders", {Address(10, 0, 1, 0), 12, text(IpEntryText(u"x", u"x", u" one"))}},
        {"2-unit placeholders", {Address(10, 0, 2, 0), 13, text(IpEntryText(u"ip", u"ip", u" two"))}},
        {"11-unit placeholders", {Address(10, 0, 3, 0), 14, text(IpEntryText(u"elevenunits", u"elevenunits", u""))}},
        {"12-unit placeholders", {Address(10, 0, 4, 0), 15, text(IpEntryText(u"twelve units", u"twelve units", u"!"))}},
        {"placeholders of 3 and 5 units", {Address(10, 0, 5, 0), 16, text(IpEntryText(u"abc", u"abcde", u""))}},
        {"decimal start, no terminator", {Address(10, 0, 6, 0), 17, decimal(Address(10, 0, 6, 0), u" open", false)}},
        {"no text", {Address(10, 0, 7, 0), 18, {}}},
        {"decimal start", {Address(192, 168, 0, 0), 19, decimal(Address(192, 168, 0, 0), u" lan", true)}},
    };
}

}  // namespace lexstore::writers
