// The StarDict reader against files written here by a small writer of the
// format (sharing nothing with the reader), and against files made by
// Debian's stardict-tools when they are installed.
#include "lexbuild/stardict_reader.h"

#include "lexbuild/piece_source.h"
#include "lexbuild/source_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/utf.h"
#include "support/temp_dir.h"

namespace lexbuild {
namespace {

using lexstore::testing::TempDir;
using lexstore::tools::Utf16ToUtf8;
using ::testing::HasSubstr;

// Writes the low `bytes` bytes of value, most significant first, as the .idx and .syn numbers are
// laid out; BigEndian(3, 4) gives 00 00 00 03.
std::string BigEndian(uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// Least significant byte first, as the gzip header's extra field and its trailer need.
std::string LittleEndian(uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// Compresses text as dictzip does: raw deflate chunks of chunkLength bytes,
// each flushed so that it inflates on its own, behind a gzip header whose
// extra field "RA" lists the compressed size of each chunk.
std::string Dictzip(std::string_view text, size_t chunkLength) {
    std::vector<std::string> chunks;
    z_stream stream {};
    // Negative window bits make zlib write raw deflate with no header or trailer, since the gzip
    // framing around the chunks is written by hand below.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The `chunks.empty()` test makes an empty text still produce one finished deflate chunk.
    for (size_t at = 0; at < text.size() || chunks.empty(); at += chunkLength) {
        const std::string_view piece = text.substr(at, std::min(chunkLength, text.size() - at));
        // Only the last chunk ends the stream with Z_FINISH. The others use Z_FULL_FLUSH, which
        // ends on a byte boundary and drops history, so that a reader can inflate any chunk alone
        // from the offset the table gives.
        const bool last = at + chunkLength >= text.size();
        // deflateBound plus slack lets a single deflate call emit the whole chunk, so no output
        // loop is needed.
        std::string out(deflateBound(&stream, piece.size()) + 64, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        stream.avail_in = static_cast<uInt>(piece.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
        out.resize(out.size() - stream.avail_out);
        chunks.push_back(out);
    }
    deflateEnd(&stream);
    // The RA subfield holds its data length, version 1, the chunk length, the chunk count, then
    // one 2-byte size per chunk. That makes the data length 6 + 2·count: three chunks give 12.
    std::string extra = "RA" + LittleEndian(static_cast<uint32_t>(6 + 2 * chunks.size()), 2) + LittleEndian(1, 2) +
                        LittleEndian(static_cast<uint32_t>(chunkLength), 2) +
                        LittleEndian(static_cast<uint32_t>(chunks.size()), 2);
    // Sizes are 2 bytes each, so a compressed chunk must stay under 65536 bytes; the test texts
    // and chunk lengths keep them far below that.
    for (const std::string& chunk : chunks) extra += LittleEndian(static_cast<uint32_t>(chunk.size()), 2);
    // These are the gzip header fields: magic, deflate method, the flag for an extra field, a zero
    // time, extra flags and OS byte, then the extra field's length.
    std::string file = std::string("\x1F\x8B\x08\x04\0\0\0\0\x02\x03", 10) +
                       LittleEndian(static_cast<uint32_t>(extra.size()), 2) + extra;
    for (const std::string& chunk : chunks) file += chunk;
    // The gzip trailer is the CRC-32 of the whole uncompressed text, then its length; both are
    // taken over all chunks, not per chunk.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    return file + LittleEndian(static_cast<uint32_t>(crc), 4) + LittleEndian(static_cast<uint32_t>(text.size()), 4);
}

// One gzip member, by zlib's own writer.
std::string Gzip(std::string_view text) {
    // compressBound plus slack lets one Z_FINISH call finish the stream.
    std::string out(compressBound(static_cast<uLong>(text.size())) + 64, '\0');
    z_stream stream {};
    // 16 + MAX_WBITS makes zlib wrap the stream in its own gzip header and trailer, with no extra
    // field, so the reader sees a plain gzip file without a chunk table.
    deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

// Plain writes a .dict; Gzip and Dictzip both write a .dict.dz, differing only in whether a chunk
// table is present.
enum class Packing { Plain, Gzip, Dictzip };

// A StarDict dictionary to write: words with their records in .dict order,
// synonyms naming words by their place in the .idx.
struct Stardict {
    // Kept in order: their records are laid out back to back in the .dict in this order.
    std::vector<std::pair<std::string, std::string>> words;
    // Each synonym names a word by its 0-based place in words.
    std::vector<std::pair<std::string, uint32_t>> synonyms;
    // Written as sametypesequence. An empty value leaves the line out, so every record carries its
    // own field types.
    std::string types = "m";
    // 32 or 64; it sets both the width of .idx offsets and the version the .ifo declares.
    int offsetBits = 32;
    Packing packing = Packing::Plain;
    std::string extraIfo;  // more lines for the .ifo

    // Writes the files into dir; returns the .ifo's path.
    std::string Write(const TempDir& dir, const std::string& stem = "dict") const {
        std::string dict, idx, syn;
        for (const auto& [word, record] : words) {
            // The offset is the .dict length so far, so each record starts where the previous one
            // ended. With 32-bit offsets an entry takes the word, a NUL and 8 bytes: "a" and "b"
            // make a 20-byte .idx.
            idx += word + '\0' + BigEndian(dict.size(), offsetBits / 8) + BigEndian(record.size(), 4);
            dict += record;
        }
        for (const auto& [word, index] : synonyms) syn += word + '\0' + BigEndian(index, 4);
        std::string ifo = "StarDict's dict ifo file\nversion=" + std::string(offsetBits == 64 ? "3.0.0" : "2.4.2") +
                          "\nwordcount=" + std::to_string(words.size()) + "\nidxfilesize=" + std::to_string(idx.size()) +
                          "\nbookname=Test words\n";
        if (offsetBits == 64) ifo += "idxoffsetbits=64\n";
        if (!types.empty()) ifo += "sametypesequence=" + types + "\n";
        if (!synonyms.empty()) ifo += "synwordcount=" + std::to_string(synonyms.size()) + "\n";
        ifo += extraIfo;
        dir.WriteFile(stem + ".idx", idx);
        if (!synonyms.empty()) dir.WriteFile(stem + ".syn", syn);
        if (packing == Packing::Plain) dir.WriteFile(stem + ".dict", dict);
        if (packing == Packing::Gzip) dir.WriteFile(stem + ".dict.dz", Gzip(dict));
        // Chunks of 5 bytes make even these short texts span several chunks.
        if (packing == Packing::Dictzip) dir.WriteFile(stem + ".dict.dz", Dictzip(dict, 5));
        return Utf16ToUtf8(dir.WriteFile(stem + ".ifo", ifo));
    }
};

// The keys and UTF-8 contents of a source, in its order.
std::vector<std::pair<std::string, std::string>> Entries(const PieceSource& source) {
    // Content holds UTF-16 code units, low byte first, and is decoded back to UTF-8 so that
    // expectations can be written as plain strings; a trailing odd byte is dropped.
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<uint8_t> content;
    for (size_t i = 0; i < source.Count(); ++i) {
        source.Content(i, &content);
        std::u16string text;
        for (size_t b = 0; b + 1 < content.size(); b += 2) text += static_cast<char16_t>(content[b] | content[b + 1] << 8);
        entries.emplace_back(Utf16ToUtf8(source.Key(i)), Utf16ToUtf8(text));
    }
    return entries;
}

// With "tm", the phonetic field and the meaning are joined by "\n". café's empty first field
// therefore leaves a leading newline. Synonyms follow all words, in .syn order, each with the text
// of the word it names. Every pairing of offset width and packing must give the same six entries
// and the title from bookname.
TEST(StardictReader, ReadsWordsAndSynonymsInEveryLayout) {
    Stardict dictionary;
    dictionary.types = "tm";
    dictionary.words = {{"apple", std::string("/\xC3\xA6pl/") + '\0' + "a fruit"},
                        {"banana", std::string("/b\xC9\x99/") + '\0' + "long and yellow"},
                        {"caf\xC3\xA9", std::string(1, '\0') + "coffee"}};
    dictionary.synonyms = {{"plantain", 1}, {"Apfel", 0}, {"coffee shop", 2}};
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"apple", "/\xC3\xA6pl/\na fruit"},
        {"banana", "/b\xC9\x99/\nlong and yellow"},
        {"caf\xC3\xA9", "\ncoffee"},
        {"plantain", "/b\xC9\x99/\nlong and yellow"},
        {"Apfel", "/\xC3\xA6pl/\na fruit"},
        {"coffee shop", "\ncoffee"},
    };
    for (const int bits : {32, 64}) {
        for (const Packing packing : {Packing::Plain, Packing::Gzip, Packing::Dictzip}) {
            SCOPED_TRACE(std::to_string(bits) + "-bit offsets, packing " + std::to_string(static_cast<int>(packing)));
            dictionary.offsetBits = bits;
            dictionary.packing = packing;
            TempDir dir;
            PieceSource source;
            InputErrors errors;
            // Write returns the .ifo's path; the reader is handed only that and finds the other
            // files beside it.
            ASSERT_TRUE(ReadStardictDictionary(dictionary.Write(dir), &source, &errors)) << errors.Text();
            EXPECT_EQ(Entries(source), expected);
            ASSERT_TRUE(source.Description());
            EXPECT_EQ(source.Description()->title, "Test words");
        }
    }
}

// Under sametypesequence, every field but the last ends at a NUL and the last runs to the record's
// end, keeping any NUL inside it. W and P fields carry a 4-byte big-endian size and are left out,
// while h is kept. A size reaching past the end gives no text. A record shorter than its types
// keeps what it has. An r field is left out although it is text-like.
TEST(StardictReader, TakesTheTextFieldsOfARecord) {
    struct Case {
        const char* name;
        std::string types;
        std::string record;
        std::string text;
    };
    const Case cases[] = {
        {"one text type", "m", "plain text", "plain text"},
        {"the last field runs to the end", "tm", std::string("ph\0mean\0ing", 11), std::string("ph\nmean\0ing", 11)},
        {"binary fields are left out", "mWh",
         std::string("text\0", 5) + BigEndian(3, 4) + "WAV<b>html</b>", "text\n<b>html</b>"},
        {"a last binary field", "mP", std::string("caption\0PNGDATA", 15), "caption"},
        {"self-typed fields", "",
         std::string("tphon\0", 6) + "W" + BigEndian(2, 4) + "xx" + std::string("mmeaning\0", 9), "phon\nmeaning"},
        {"a self-typed record cut short", "", std::string("mno end"), "no end"},
        {"a size past the end", "", "W" + BigEndian(1000, 4) + "abc", ""},
        {"a record shorter than its types", "tmm", std::string("only\0", 5), "only"},
        {"an empty record", "m", "", ""},
        {"resource lists are not text", "rm", std::string("img.png\0words", 13), "words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        // The field texts are appended to whatever text already holds; here it starts empty.
        AppendStardictText(c.types, c.record, &text);
        EXPECT_EQ(text, c.text);
    }
}

// bookname becomes the title and website the url. Each <br> in the description becomes a newline,
// while other lines such as author are not asserted.
TEST(StardictReader, TakesTheDescriptionFromTheIfo) {
    Stardict dictionary;
    dictionary.words = {{"a", "x"}};
    dictionary.extraIfo = "website=https://example.org/words\ndescription=First line.<br>Second line.\nauthor=Someone\n";
    TempDir dir;
    PieceSource source;
    InputErrors errors;
    ASSERT_TRUE(ReadStardictDictionary(dictionary.Write(dir), &source, &errors)) << errors.Text();
    ASSERT_TRUE(source.Description());
    EXPECT_EQ(source.Description()->title, "Test words");
    EXPECT_EQ(source.Description()->url, "https://example.org/words");
    EXPECT_EQ(source.Description()->description, "First line.\nSecond line.");
}

// Merge joins the two senses of "bank" with a blank line between. The synonym "bank" names entry
// 0, a sense the word already has, so it adds nothing. "shore" gets only the sense it names, not
// the merged text. Error reports the second .idx entry, counted from 1.
TEST(StardictReader, RepeatedWordsFollowTheDuplicatesPolicy) {
    Stardict dictionary;
    dictionary.words = {{"bank", "river side"}, {"bank", "money house"}, {"tree", "wood"}};
    dictionary.synonyms = {{"shore", 0}, {"bank", 0}};  // the second names a sense the word has already
    struct Case {
        Duplicates duplicates;
        std::vector<std::pair<std::string, std::string>> entries;
        std::string message;
    };
    const Case cases[] = {
        {Duplicates::Merge, {{"bank", "river side\n\nmoney house"}, {"tree", "wood"}, {"shore", "river side"}}, ""},
        {Duplicates::First, {{"bank", "river side"}, {"tree", "wood"}, {"shore", "river side"}}, ""},
        {Duplicates::Error, {}, "dict.idx: entry 2: duplicate word \"bank\", first as entry 1 of the .idx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.duplicates));
        TempDir dir;
        PieceSource source;
        InputErrors errors;
        const bool read = ReadStardictDictionary(dictionary.Write(dir), &source, &errors, c.duplicates);
        EXPECT_EQ(read, c.message.empty()) << errors.Text();
        if (read) {
            EXPECT_EQ(Entries(source), c.entries);
        } else {
            EXPECT_THAT(errors.Text(), HasSubstr(c.message));
        }
    }
}

// Reading still succeeds: an empty word in the .idx or the .syn is dropped with a note naming its
// file and 1-based entry. The synonym "also" names entry 1 and keeps its text although entry 0 was
// dropped.
TEST(StardictReader, LeavesOutEmptyWordsWithANote) {
    Stardict dictionary;
    dictionary.words = {{"", "lost"}, {"kept", "text"}};
    dictionary.synonyms = {{"", 1}, {"also", 1}};
    TempDir dir;
    PieceSource source;
    InputErrors errors;
    ASSERT_TRUE(ReadStardictDictionary(dictionary.Write(dir), &source, &errors)) << errors.Text();
    EXPECT_EQ(Entries(source), (std::vector<std::pair<std::string, std::string>> {{"kept", "text"}, {"also", "text"}}));
    EXPECT_EQ(source.Notes(), (std::vector<std::string> {
                                  Utf16ToUtf8(dir.PathOf("dict.idx")) + ": entry 1: " + std::string(kEmptyHeadwordLeftOut),
                                  Utf16ToUtf8(dir.PathOf("dict.syn")) + ": entry 1: " + std::string(kEmptyHeadwordLeftOut)}));
}

// Each case builds the two words "a" and "b", can change the dictionary before writing and damage
// a file after, then expects a refusal. The worked numbers follow from that layout: two entries
// make a 20-byte .idx; a 1-byte .dict puts "b" at offset 1 past its end; a .syn of 9 bytes ends 3
// bytes into entry 2, which starts at 6.
TEST(StardictReader, NamesTheLineOrEntryOfAFault) {
    struct Case {
        const char* name;
        std::function<void(Stardict*)> change;
        std::function<void(const TempDir&)> damage;  // after writing
        std::string message;                          // with the folder's path left out
    };
    // The file name and bytes are captured by value, so the returned damage step does not depend
    // on this call's arguments once the case array is built.
    const auto overwrite = [](const char* file, std::string bytes) {
        return [file, bytes](const TempDir& dir) { dir.WriteFile(file, bytes); };
    };
    const auto nothing = [](Stardict*) {};
    const auto none = [](const TempDir&) {};
    const Case cases[] = {
        {"not an .ifo", nothing, overwrite("dict.ifo", "hello\n"), "dict.ifo: not a StarDict .ifo file"},
        {"a bad offset width", [](Stardict* d) { d->extraIfo = "idxoffsetbits=48\n"; }, none,
         "dict.ifo:7: idxoffsetbits must be 32 or 64"},
        {"a line without =", [](Stardict* d) { d->extraIfo = "just words\n"; }, none, "dict.ifo:7: name=value expected"},
        {"an unknown version", nothing,
         overwrite("dict.ifo", "StarDict's dict ifo file\nversion=9\nwordcount=1\n"), "dict.ifo:2: version 9"},
        {"no word count", nothing, overwrite("dict.ifo", "StarDict's dict ifo file\nversion=2.4.2\n"),
         "dict.ifo: no wordcount line"},
        {"an .idx of another size", nothing, overwrite("dict.idx", std::string("a\0\0\0\0\0\0\0\0\x01", 10)),
         "dict.idx: 10 bytes, but the .ifo gives idxfilesize 20"},
        {"a record past the end of the text", nothing, overwrite("dict.dict", "x"),
         "dict.idx: entry 2: offset 1 and size 1 run past the end"},
        {"a synonym naming no word", [](Stardict* d) { d->synonyms = {{"s", 0}, {"t", 7}}; }, none,
         "dict.syn: entry 2: names word 7, but the .idx has 2"},
        {"a synonym cut short", [](Stardict* d) { d->synonyms = {{"s", 0}}; },
         overwrite("dict.syn", std::string("s\0\0\0\0\0t\0\0", 9)), "dict.syn: entry 2 at offset 6: cut short"},
        {"an empty .dict.dz", [](Stardict* d) { d->packing = Packing::Gzip; }, overwrite("dict.dict.dz", "\x1F\x8B"),
         "dict.dict.dz: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stardict dictionary;
        dictionary.words = {{"a", "x"}, {"b", "y"}};
        c.change(&dictionary);
        TempDir dir;
        const std::string ifo = dictionary.Write(dir);
        c.damage(dir);
        PieceSource source;
        InputErrors errors;
        EXPECT_FALSE(ReadStardictDictionary(ifo, &source, &errors));
        std::string text = errors.Text();
        // The folder is removed from every occurrence in the text, so that expected messages can
        // name files alone whatever temporary folder was used.
        const std::string folder = Utf16ToUtf8(dir.Path().u16string()) + "/";
        for (size_t at; (at = text.find(folder)) != std::string::npos;) text.erase(at, folder.size());
        EXPECT_THAT(text, HasSubstr(c.message));
    }
}

// Files made by Debian's stardict-tools from a tab-separated list, so that
// the reader is checked against what real dictionaries hold.
TEST(StardictReader, ReadsWhatStardictToolsWrite) {
#ifdef _WIN32
    // The skip returns at once, so the rest of the test is not reached on that platform.
    GTEST_SKIP() << "stardict-tools run on Linux only";
#endif
    const std::filesystem::path tabfile = "/usr/lib/stardict-tools/tabfile";
    // The tool is looked for at a fixed path; without it the test is skipped, not failed.
    if (!std::filesystem::exists(tabfile)) GTEST_SKIP() << "stardict-tools are not installed";
    TempDir dir;
    std::string list;
    std::vector<std::pair<std::string, std::string>> expected;
    // Enough text for several dictzip chunks.
    for (int i = 0; i < 3000; ++i) {
        // Texts of lengths varying with i % 50 give records of many sizes, enough to fill several
        // dictzip chunks.
        const std::string word = "word" + std::to_string(i);
        const std::string text = "meaning of " + word + " " + std::string(static_cast<size_t>(i % 50), 'x');
        // The tab file's "\n" escape stands for a newline in the record, which is why the expected
        // text holds a real newline.
        list += word + "\t" + text + "\\n2nd line\n";
        expected.emplace_back(word, text + "\n2nd line");
    }
    // A word starting with a non-ASCII letter checks that UTF-8 words survive the tool and the
    // reader.
    list += "\xC3\xBC" "ber\tover\n";
    expected.emplace_back("\xC3\xBC" "ber", "over");
    dir.WriteFile("words.txt", list);
    // The tool writes words.ifo and its companions next to words.txt in the folder. Its output
    // goes to a log, so that only the exit status is checked.
    const std::string command =
        "cd '" + dir.Path().string() + "' && " + tabfile.string() + " words.txt > tabfile.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    PieceSource source;
    InputErrors errors;
    ASSERT_TRUE(ReadStardictDictionary(Utf16ToUtf8(dir.PathOf("words.ifo")), &source, &errors)) << errors.Text();
    std::vector<std::pair<std::string, std::string>> entries = Entries(source);
    // Both sides are sorted, so that the comparison does not depend on the order the tool gives
    // its .idx.
    std::sort(entries.begin(), entries.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
    ASSERT_TRUE(source.Description());
    // The title is the bookname the tool writes, taken from the input's file name.
    EXPECT_EQ(source.Description()->title, "words");
}

// ---------------------------------------------------------------------------
// The text of a database, held or kept compressed

TEST(SourceText, ReadsEveryPieceOfAChunkedText) {
    std::string text;
    // Letters stepped by 7 modulo 26 give a text whose pieces differ, so that a piece read from
    // the wrong place shows.
    for (int i = 0; i < 200; ++i) text += static_cast<char>('a' + (i * 7) % 26);
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"plain", text},
        {"gzip", Gzip(text)},
        {"dictzip, chunks of 1", Dictzip(text, 1)},
        {"dictzip, chunks of 7", Dictzip(text, 7)},
        {"dictzip, one chunk", Dictzip(text, 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string what;
        // OpenSourceText takes the file's bytes in memory and sets `what` to a reason when it
        // returns null.
        const std::unique_ptr<SourceText> source = OpenSourceText(c.file, &what);
        ASSERT_NE(source, nullptr) << what;
        ASSERT_EQ(source->Size(), text.size());
        // Pieces asked for out of order, across chunk boundaries.
        for (size_t offset = text.size(); offset-- > 0;) {
            for (const size_t length : {size_t {0}, size_t {1}, size_t {8}, size_t {40}}) {
                if (offset + length > text.size()) continue;
                // The "<" already in piece checks that Append adds to the string instead of
                // replacing it; a zero length must add nothing.
                std::string piece = "<";
                source->Append(offset, length, &piece);
                ASSERT_EQ(piece, "<" + text.substr(offset, length)) << offset << "+" << length;
            }
        }
    }
}

TEST(SourceText, ADictzipFileIsReadWhereItsChunksLie) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + (i * 5) % 26);
    TempDir dir;
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {{"dictzip", Dictzip(text, 16)}, {"gzip", Gzip(text)}, {"plain", text}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Utf16ToUtf8(dir.WriteFile("text.dz", c.file));
        std::string error;
        // OpenSourceFile opens by path and must give the whole text for dictzip, gzip and plain
        // files alike.
        const std::unique_ptr<SourceText> source = OpenSourceFile(path, &error);
        ASSERT_NE(source, nullptr) << error;
        std::string whole;
        source->Append(0, source->Size(), &whole);
        EXPECT_EQ(whole, text);
    }
    // Chunks not read yet come from the file, which is not held: a file of
    // the same shape put in its place shows through. The text does not
    // compress, so the file is larger than the part read for its header.
    std::string noise(200 * 1024, '\0');
    uint32_t state = 1;
    for (char& c : noise) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    std::string inverted = noise;
    for (char& c : inverted) c = static_cast<char>(~c);
    const std::string path = Utf16ToUtf8(dir.WriteFile("noise.dz", Dictzip(noise, 4096)));
    std::string error;
    const std::unique_ptr<SourceText> source = OpenSourceFile(path, &error);
    ASSERT_NE(source, nullptr) << error;
    // The file is replaced after opening with one of the same shape whose bytes are inverted.
    // Offset 150 KiB (153600) lies in chunk 37 of 4096-byte chunks. Getting inverted bytes back
    // shows that chunk is read from the file at the time of the call, not held from the open.
    dir.WriteFile("noise.dz", Dictzip(inverted, 4096));
    std::string piece;
    source->Append(150 * 1024, 10, &piece);
    EXPECT_EQ(piece, inverted.substr(150 * 1024, 10));
    // A missing file gives a null source and an error naming the file.
    EXPECT_EQ(OpenSourceFile(Utf16ToUtf8(dir.PathOf("missing.dz")), &error), nullptr);
    EXPECT_THAT(error, HasSubstr("missing.dz: cannot open"));
}

TEST(SourceText, ADamagedDictzipFileIsReadTheOrdinaryWayOrRefused) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += static_cast<char>('a' + (i * 11) % 26);
    const std::string good = Dictzip(text, 10);
    // The gzip header is 10 bytes and the extra length 2. The RA head takes 10: "RA", its length,
    // version, chunk length and count. So the first chunk's size is at offset 22.
    const size_t table = 10 + 2 + 10;  // header, extra length, RA head: the first chunk's size
    std::string wrongTable = good;
    // With the table's sizes off by one, the chunks no longer lie where it says; the case expects
    // the text still read whole, by inflating the file as one ordinary gzip stream.
    wrongTable[table] = static_cast<char>(wrongTable[table] + 1);  // chunks no longer where the table says
    std::string badCrc = good;
    // size − 8 is the first byte of the CRC in the trailer, so the data inflates but fails its
    // checksum.
    badCrc[badCrc.size() - 8] ^= 1;
    std::string badData = good;
    // size − 12 falls inside the last chunk's compressed bytes, just before the trailer.
    badData[good.size() - 12] ^= 0x55;
    struct Case {
        const char* name;
        std::string file;
        bool readable;
    };
    const Case cases[] = {
        {"a chunk table that does not fit", wrongTable, true},
        {"a wrong checksum", badCrc, false},
        {"damaged data", badData, false},
        {"cut short", good.substr(0, good.size() - 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string what;
        const std::unique_ptr<SourceText> source = OpenSourceText(c.file, &what);
        // A refused file gives a null source with a reason in `what`; a readable one must still
        // give the full, exact text.
        EXPECT_EQ(source != nullptr, c.readable) << what;
        if (source == nullptr) continue;
        std::string whole;
        source->Append(0, source->Size(), &whole);
        EXPECT_EQ(whole, text);
    }
}

}  // namespace
}  // namespace lexbuild
