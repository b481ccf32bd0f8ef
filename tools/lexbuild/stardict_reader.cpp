/*
 * Reads a StarDict dictionary from up to four files sharing a stem. The .ifo holds name=value
 * lines, and the .idx lists NUL-ended words, each followed by a big-endian offset and size into
 * the .dict text. The optional .syn lists more words, each naming an .idx entry by its index.
 * StardictReader must run ReadIfo, ReadWords, ReadSynonyms and Finish in that order: each step
 * uses what the earlier ones stored (offset width and counts, then the records that synonyms point
 * at). AppendStardictText later cuts each record into typed fields and keeps only the text ones.
 */
#include "lexbuild/stardict_reader.h"

#include "common/utf.h"
#include "lexbuild/piece_source.h"
#include "lexbuild/reader_support.h"
#include "lexbuild/source_text.h"
#include "lexbuild/text_lines.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace lexbuild {
namespace {

using lexstore::tools::PathFromUtf8;
using lexstore::tools::Utf16ToUtf8;
using lexstore::tools::Utf8ToUtf16;

// The .ifo's first line must match this exactly.
constexpr std::string_view kIfoFirstLine = "StarDict's dict ifo file";

// Numbers in the binary files are big-endian.
uint64_t BigEndian(std::string_view bytes, size_t at, size_t width) {
    // Example: bytes 00 00 01 02 with width 4 give 0x0102 = 258; width is 4 or 8 here, so the
    // value fits.
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// Fields of any other type, including every upper-case binary type, are dropped by
// AppendStardictText.
bool IsTextType(char type) { return std::string_view("mlgtxykwhn").find(type) != std::string_view::npos; }

bool Exists(const std::string& path) {
    // Errors are ignored, so a missing or unreadable path simply counts as absent.
    std::error_code ignored;
    return std::filesystem::is_regular_file(PathFromUtf8(path), ignored);
}

// The first of the names that exists, else the first.
std::string FirstPresent(std::initializer_list<std::string> names) {
    for (const std::string& name : names) {
        if (Exists(name)) return name;
    }
    // When none exists, the first name is kept so that the later read failure names it.
    return *names.begin();
}

// What the .ifo says about the other files.
struct Ifo {
    // offsetBytes stays 4 unless idxoffsetbits=64; the has flags record which lines were seen,
    // since a count of zero is also valid.
    uint64_t wordCount = 0, synonymCount = 0, idxSize = 0;
    size_t offsetBytes = 4;
    std::string types;
    bool hasVersion = false, hasWordCount = false, hasIdxSize = false, hasSynonymCount = false;
    lexstore::tools::DictionaryDescription description;
};

bool ParseCount(std::string_view text, uint64_t* value) {
    // At most 18 digits keeps the result below 10^18, so it cannot overflow uint64_t; leading
    // zeros are accepted, so "007" gives 7.
    if (text.empty() || text.size() > 18) return false;
    uint64_t result = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        result = result * 10 + static_cast<uint64_t>(c - '0');
    }
    *value = result;
    return true;
}

// The .ifo's descriptions mark line breaks with <br>.
std::string WithLineBreaks(std::string_view text) {
    std::string result;
    for (size_t at = 0; at < text.size();) {
        const size_t mark = text.find("<br>", at);
        // When no mark is left, mark - at is huge and substr clamps it to the rest of the text;
        // "a<br>b" gives "a\nb".
        result.append(text.substr(at, mark - at));
        if (mark == std::string_view::npos) break;
        result += '\n';
        at = mark + 4;
    }
    return result;
}

// Takes one name=value line of the .ifo into ifo; fail(why) reports a bad
// value. False once the limit of errors is passed.
template <typename Fail>
bool TakeIfoField(std::string_view name, std::string_view value, Ifo* ifo, Fail fail) {
    // Only the three description fields use this copy, which goes through UTF-16 and back; the
    // numeric fields are checked on the raw value.
    const std::string utf8 = Utf16ToUtf8(Utf8ToUtf16(std::string(value)));
    if (name == "version") {
        ifo->hasVersion = true;
        return value == "2.4.2" || value == "3.0.0" ||
               fail("version " + std::string(value) + " is not one lexbuild reads (2.4.2 or 3.0.0)");
    }
    if (name == "wordcount") {
        ifo->hasWordCount = ParseCount(value, &ifo->wordCount);
        return ifo->hasWordCount || fail("bad wordcount (a number expected)");
    }
    if (name == "synwordcount") {
        ifo->hasSynonymCount = ParseCount(value, &ifo->synonymCount);
        return ifo->hasSynonymCount || fail("bad synwordcount (a number expected)");
    }
    if (name == "idxfilesize") {
        ifo->hasIdxSize = ParseCount(value, &ifo->idxSize);
        return ifo->hasIdxSize || fail("bad idxfilesize (a number expected)");
    }
    if (name == "idxoffsetbits") {
        // Set before the check, so a bad value leaves 4-byte offsets and reading goes on if fail
        // allows it.
        ifo->offsetBytes = value == "64" ? 8 : 4;
        return value == "32" || value == "64" || fail("idxoffsetbits must be 32 or 64");
    }
    if (name == "sametypesequence") {
        // Stored even when the check fails; the return value only says whether reading continues.
        ifo->types = value;
        const bool letters = !value.empty() && std::all_of(value.begin(), value.end(), [](char type) {
            return std::isalpha(static_cast<unsigned char>(type)) != 0;
        });
        return letters || fail("bad sametypesequence (letters expected)");
    }
    // Unknown names are ignored, and a repeated name overwrites the earlier value.
    if (name == "bookname") ifo->description.title = utf8;
    if (name == "website") ifo->description.url = utf8;
    if (name == "description") ifo->description.description = WithLineBreaks(utf8);
    return true;
}

bool ReadIfo(const std::string& path, Ifo* ifo, InputErrors* errors) {
    std::string text;
    std::string error;
    if (!ReadFileBytes(path, &text, &error)) return FailWhole(errors, error);
    bool first = true;
    const bool read = ForEachLine(text, [&](size_t lineNumber, std::string_view line) {
        if (std::exchange(first, false)) {
            if (lineNumber == 1 && line == kIfoFirstLine) return true;
            return FailWhole(errors, path + ": not a StarDict .ifo file (its first line must be \"" +
                                         std::string(kIfoFirstLine) + "\")");
        }
        const auto fail = [&](std::string_view why) { return errors->Add(AtLine(path, lineNumber, why)); };
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) return fail("name=value expected");
        return TakeIfoField(line.substr(0, equals), line.substr(equals + 1), ifo, fail);
    });
    if (!read) return false;
    // first is still set when ForEachLine visited no line at all.
    if (first) return FailWhole(errors, path + ": empty, not a StarDict .ifo file");
    // Missing lines are added as errors without stopping, and the result reflects every error
    // gathered, field errors included.
    if (!ifo->hasVersion) errors->Add(path + ": no version line");
    if (!ifo->hasWordCount) errors->Add(path + ": no wordcount line");
    return !errors->Any();
}

// The whole text of a file, inflated when it is gzip data.
bool ReadBinary(const std::string& path, std::string* bytes, InputErrors* errors) {
    std::string file;
    std::string error;
    // The whole file is read and, if gzip, inflated in memory; the .idx and .syn are needed whole,
    // unlike the .dict.
    if (!ReadFileBytes(path, &file, &error)) return FailWhole(errors, error);
    std::string what;
    const std::unique_ptr<SourceText> text = OpenSourceText(std::move(file), &what);
    if (text == nullptr) return FailWhole(errors, path + ": " + what);
    bytes->clear();
    text->Append(0, text->Size(), bytes);
    return true;
}

// Calls visit(number, word, at) for each NUL-terminated word of a binary
// list whose records have tail bytes after the word; number counts from 1,
// at is where the tail starts. Fails, naming the entry, when a record is cut short.
template <typename Visit>
bool ForEachRecord(const std::string& path, std::string_view bytes, size_t tail, InputErrors* errors, Visit visit) {
    size_t number = 0;
    for (size_t at = 0; at < bytes.size();) {
        ++number;
        const size_t end = bytes.find('\0', at);
        // A record needs its NUL and then tail more bytes. Example: with tail 8, "ab\0" and 8
        // bytes pass, and at moves to 11. Empty bytes visit nothing and succeed.
        if (end == std::string_view::npos || bytes.size() - end - 1 < tail) {
            errors->Add(path + ": entry " + std::to_string(number) + " at offset " + std::to_string(at) +
                        ": cut short at the end of the file");
            return false;
        }
        if (!visit(number, bytes.substr(at, end - at), end + 1)) return false;
        at = end + 1 + tail;
    }
    return true;
}

// Reads one StarDict dictionary a file at a time: the .ifo, the .idx of
// its words with the text they point into, then the .syn. Each step
// reports what it finds wrong and says whether to go on.
class StardictReader {
public:
    StardictReader(const std::string& ifoPath, InputErrors* errors)
        : m_errors(*errors),
          m_ifoPath(ifoPath),
          m_stem(ifoPath.ends_with(".ifo") ? ifoPath.substr(0, ifoPath.size() - 4) : ifoPath),
          m_idxPath(FirstPresent({m_stem + ".idx", m_stem + ".idx.gz"})),
          m_dictPath(FirstPresent({m_stem + ".dict.dz", m_stem + ".dict"})),
          m_synPath(m_stem + ".syn") {}

    bool ReadIfo() { return lexbuild::ReadIfo(m_ifoPath, &m_ifo, &m_errors); }

    // The .idx, checked against the .ifo, and the text its words point into.
    bool ReadWords(Duplicates duplicates) {
        std::string idx;
        if (!ReadBinary(m_idxPath, &idx, &m_errors)) return false;
        // Compared after inflation, so idxfilesize counts the uncompressed bytes of a .idx.gz.
        if (m_ifo.hasIdxSize && m_ifo.idxSize != idx.size()) {
            return FailWhole(&m_errors, m_idxPath + ": " + std::to_string(idx.size()) +
                                            " bytes, but the .ifo gives idxfilesize " + std::to_string(m_ifo.idxSize));
        }
        std::string error;
        // Opened before the records are read because TakeWord checks each record against the
        // text's size.
        m_text = OpenSourceFile(m_dictPath, &error);
        if (m_text == nullptr) return FailWhole(&m_errors, error);
        // Every record takes at least 9 bytes, so idx.size() / 6 is above the real record count;
        // it caps a wordcount the file cannot hold.
        m_builder.emplace(duplicates, static_cast<size_t>(std::min<uint64_t>(m_ifo.wordCount, idx.size() / 6)));
        const size_t tail = m_ifo.offsetBytes + 4;
        const auto take = [&](size_t number, std::string_view word, size_t at) {
            return TakeWord(number, word,
                            {BigEndian(idx, at, m_ifo.offsetBytes), BigEndian(idx, at + m_ifo.offsetBytes, 4)});
        };
        const bool read = ForEachRecord(m_idxPath, idx, tail, &m_errors, take);
        // Any error stops here, even one Add let through, so the count check below runs only on
        // clean input.
        if (!read || m_errors.Any()) return false;
        if (m_records.size() != m_ifo.wordCount) {
            return FailWhole(&m_errors, m_idxPath + ": " + std::to_string(m_records.size()) +
                                            " words, but the .ifo gives wordcount " + std::to_string(m_ifo.wordCount));
        }
        return true;
    }

    // The .syn, when there is one: more keys of the words it names.
    bool ReadSynonyms() {
        std::string syn;
        // With no .syn, syn stays empty and no record is visited, so a nonzero synwordcount then
        // fails the count check.
        if (Exists(m_synPath) && !ReadBinary(m_synPath, &syn, &m_errors)) return false;
        size_t synonyms = 0;
        const auto take = [&](size_t number, std::string_view word, size_t at) {
            // Numbers run from 1 in order, so the last one seen is the count.
            synonyms = number;
            const uint64_t target = BigEndian(syn, at, 4);
            // The target is a 0-based index into the .idx records, while entry numbers count from
            // 1.
            if (target >= m_records.size()) {
                return m_errors.Add(EntryAt(m_synPath, number) + ": names word " + std::to_string(target) +
                                    ", but the .idx has " + std::to_string(m_records.size()));
            }
            return AddKey(m_synPath, number, word, m_records[target],
                          static_cast<uint32_t>(m_records.size() + number));
        };
        const bool read = ForEachRecord(m_synPath, syn, 4, &m_errors, take);
        if (!read || m_errors.Any()) return false;
        if (m_ifo.hasSynonymCount && synonyms != m_ifo.synonymCount) {
            return FailWhole(&m_errors, m_synPath + ": " + std::to_string(synonyms) +
                                            " synonyms, but the .ifo gives synwordcount " +
                                            std::to_string(m_ifo.synonymCount));
        }
        return true;
    }

    // Hands the keys, their texts and the .ifo's description to dictionary.
    bool Finish(PieceSource* dictionary) {
        std::optional<lexstore::tools::DictionaryDescription> description;
        const lexstore::tools::DictionaryDescription& given = m_ifo.description;
        // A description is passed only when the .ifo gave at least one of its fields.
        if (!given.title.empty() || !given.url.empty() || !given.description.empty()) description = given;
        // m_text is moved into the builder, so nothing may read the text after Finish.
        m_builder->Finish(
            std::move(m_text),
            [types = m_ifo.types](std::string_view bytes, std::string* out) { AppendStardictText(types, bytes, out); },
            [idxPath = m_idxPath, synPath = m_synPath, words = m_records.size()](uint32_t origin) {
                return origin <= words ? EntryAt(idxPath, origin) : EntryAt(synPath, origin - words);
            },
            std::move(description), dictionary);
        return true;
    }

private:
    struct Record {
        uint64_t offset, size;
    };

    static std::string EntryAt(const std::string& path, size_t number) {
        return path + ": entry " + std::to_string(number);
    }

    // Entry number of the .idx: its record must lie within the text.
    bool TakeWord(size_t number, std::string_view word, const Record& record) {
        // Pushed before the range check so that index number - 1 always holds entry number, which
        // .syn targets rely on.
        m_records.push_back(record);
        // Compares size with Size() - offset rather than summing, so a huge offset or size cannot
        // wrap around.
        if (record.offset > m_text->Size() || record.size > m_text->Size() - record.offset) {
            return m_errors.Add(EntryAt(m_idxPath, number) + ": offset " + std::to_string(record.offset) +
                                " and size " + std::to_string(record.size) + " run past the end of " + m_dictPath +
                                " (" + std::to_string(m_text->Size()) + " bytes)");
        }
        return AddKey(m_idxPath, number, word, record, static_cast<uint32_t>(number));
    }

    // Adds word, entry number of path, as a key of record; origin numbers
    // the .idx's words first, then the .syn's. False once reading should stop.
    bool AddKey(const std::string& path, size_t number, std::string_view word, const Record& record,
                uint32_t origin) {
        // An empty word becomes no key, but its record stays in m_records so later indices keep
        // their place.
        if (word.empty()) {
            m_builder->Note(EntryAt(path, number) + ": " + std::string(kEmptyHeadwordLeftOut));
            return true;
        }
        uint32_t firstOrigin = 0;
        // A false result is taken as a refused duplicate, and firstOrigin tells where the word was
        // first added.
        if (m_builder->Add(Utf8ToUtf16(std::string(word)), record.offset, record.size, origin, &firstOrigin)) {
            return true;
        }
        // Decodes firstOrigin with the same split as Finish: origins up to the word count are .idx
        // entries, the rest .syn entries.
        const std::string first = firstOrigin <= m_records.size()
                                      ? "as entry " + std::to_string(firstOrigin) + " of the .idx"
                                      : "as entry " + std::to_string(firstOrigin - m_records.size()) + " of the .syn";
        return m_errors.Add(EntryAt(path, number) + ": " + DuplicateRefusal("word", word, first));
    }

    InputErrors& m_errors;
    const std::string m_ifoPath, m_stem, m_idxPath, m_dictPath, m_synPath;
    Ifo m_ifo;
    std::unique_ptr<SourceText> m_text;
    std::optional<PieceSourceBuilder> m_builder;
    std::vector<Record> m_records;
};

}  // namespace

// Appends the record's text-type fields, with a newline between fields; first tracks whether one
// has been written yet.
void AppendStardictText(std::string_view types, std::string_view record, std::string* text) {
    bool first = true;
    const auto add = [&](char type, std::string_view field) {
        if (!IsTextType(type)) return;
        if (!first) *text += '\n';
        first = false;
        text->append(field);
    };
    // One field: a lower-case type is text up to a NUL, an upper-case one
    // binary data behind its 32-bit size; the last of a sametypesequence
    // runs to the end of the record instead.
    const auto take = [&](char type, bool last) {
        size_t length = record.size();
        size_t skip = 0;
        // A non-last lower-case field runs to the first NUL, which is skipped; without a NUL it
        // takes the rest of the record.
        if (!last && std::islower(static_cast<unsigned char>(type))) {
            length = std::min(record.find('\0'), record.size());
            skip = length < record.size() ? 1 : 0;
        } else if (!last) {
            // A non-last upper-case field starts with a 4-byte size. With fewer than 4 bytes left,
            // the size is 0 and the remnant is dropped, and the length is clamped to what remains.
            const size_t size = record.size() >= 4 ? static_cast<size_t>(BigEndian(record, 0, 4)) : 0;
            skip = std::min<size_t>(4, record.size());
            record.remove_prefix(skip);
            length = std::min(size, record.size());
            skip = 0;
        }
        add(type, record.substr(0, length));
        record.remove_prefix(length + skip);
    };
    // With sametypesequence the record holds no type bytes, and reading stops early once the
    // record is used up.
    if (!types.empty()) {
        for (size_t i = 0; i < types.size() && !record.empty(); ++i) take(types[i], i + 1 == types.size());
        return;
    }
    while (!record.empty()) {
        // Without it, each field starts with its own type byte.
        const char type = record[0];
        record.remove_prefix(1);
        take(type, false);
    }
}

bool ReadStardictDictionary(const std::string& ifoPath, PieceSource* dictionary, InputErrors* errors,
                            Duplicates duplicates) {
    StardictReader reader(ifoPath, errors);
    // Short-circuit order: each step runs only when every earlier one succeeded, which the
    // reader's steps require.
    return reader.ReadIfo() && reader.ReadWords(duplicates) && reader.ReadSynonyms() && reader.Finish(dictionary);
}

}  // namespace lexbuild
