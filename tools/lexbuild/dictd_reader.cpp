// The reader of a dictd database: its .index of headwords and the .dict
// text they point into.
#include "lexbuild/source_readers.h"

#include "lexbuild/piece_source.h"
#include "lexbuild/reader_support.h"
#include "lexbuild/source_text.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/utf.h"
#include "lexbuild/text_lines.h"

namespace lexbuild {
namespace {

using lexstore::tools::Utf16ToUtf8;
using lexstore::tools::Utf8ToUtf16;

int DictdDigit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool DecodeDictdNumber(std::string_view text, uint64_t* value) {
    if (text.empty()) return false;
    uint64_t result = 0;
    for (const char c : text) {
        const int digit = DictdDigit(c);
        if (digit < 0 || result > (std::numeric_limits<uint64_t>::max() >> 6)) return false;
        result = (result << 6) | static_cast<uint64_t>(digit);
    }
    *value = result;
    return true;
}

// What one line of the index says: where the text of a headword lies.
struct DictdIndexLine {
    std::string_view headword;
    uint64_t offset = 0;
    uint64_t length = 0;
};

// Cuts a line into its headword, offset and length fields. A fourth field,
// the headword as first written, is what some index writers add when they
// fold the first; it is read past.
bool SplitDictdFields(std::string_view line, std::string_view* headword, std::string_view* offset,
                      std::string_view* length) {
    const size_t firstTab = line.find('\t');
    const size_t secondTab = firstTab == std::string_view::npos ? firstTab : line.find('\t', firstTab + 1);
    const size_t thirdTab = secondTab == std::string_view::npos ? secondTab : line.find('\t', secondTab + 1);
    if (secondTab == std::string_view::npos ||
        (thirdTab != std::string_view::npos && line.find('\t', thirdTab + 1) != std::string_view::npos)) {
        return false;
    }
    *headword = line.substr(0, firstTab);
    *offset = line.substr(firstTab + 1, secondTab - firstTab - 1);
    *length = line.substr(secondTab + 1, thirdTab == std::string_view::npos ? thirdTab : thirdTab - secondTab - 1);
    return true;
}

// Reads one index line whose text must lie within textSize bytes of
// dictPath; false with what saying why not.
bool ReadDictdIndexLine(std::string_view line, uint64_t textSize, const std::string& dictPath,
                        DictdIndexLine* parsed, std::string* what) {
    std::string_view offsetText, lengthText;
    if (!SplitDictdFields(line, &parsed->headword, &offsetText, &lengthText)) {
        *what = "headword<TAB>offset<TAB>length[<TAB>original headword] expected";
    } else if (!DecodeDictdNumber(offsetText, &parsed->offset)) {
        *what = "bad offset " + Quoted(offsetText) + " (dictd base64 expected)";
    } else if (!DecodeDictdNumber(lengthText, &parsed->length)) {
        *what = "bad length " + Quoted(lengthText) + " (dictd base64 expected)";
    } else if (parsed->length > PieceSourceBuilder::kLongestPiece) {
        *what = "length " + std::to_string(parsed->length) + " is more than an entry can hold (4 GiB)";
    } else if (parsed->offset > textSize || parsed->length > textSize - parsed->offset) {
        *what = "offset " + std::to_string(parsed->offset) + " and length " + std::to_string(parsed->length) +
                " run past the end of " + dictPath + " (" + std::to_string(textSize) + " bytes of text)";
    } else {
        return true;
    }
    return false;
}

// dictd keeps facts about a database under headwords that begin
// "00-database-", or "00database" in databases whose index drops the
// hyphens ("00-database-short", "00databaseshort"). Gives the fact's name
// ("short"), or nothing for an ordinary headword.
std::optional<std::string_view> DictdMetadataName(std::string_view headword) {
    for (const std::string_view prefix : {"00-database-", "00database"}) {
        if (headword.starts_with(prefix)) return headword.substr(prefix.size());
    }
    return std::nullopt;
}

// Where the text of each metadata entry lies, by the fact's name.
using DictdMetadata = std::unordered_map<std::string, std::pair<uint64_t, uint64_t>>;

// Takes one read index line as metadata, as an entry, or as a note when
// its headword is empty; false with what saying why when the duplicates
// policy refuses it.
bool TakeDictdLine(const DictdIndexLine& parsed, const std::string& indexPath, size_t lineNumber,
                   PieceSourceBuilder* builder, DictdMetadata* metadata, std::string* what) {
    if (const auto name = DictdMetadataName(parsed.headword)) {
        metadata->try_emplace(std::string(*name), parsed.offset, parsed.length);
        return true;
    }
    // dictd's index writers leave a headword of punctuation alone
    // empty; no lookup reaches such an entry, and the rest of the
    // database is still worth compiling.
    if (parsed.headword.empty()) {
        builder->Note(AtLine(indexPath, lineNumber, kEmptyHeadwordLeftOut));
        return true;
    }
    // Real databases carry stray Latin-1 and the like; losing a character
    // to U+FFFD beats refusing the whole dictionary.
    uint32_t firstLine = 0;
    if (builder->Add(Utf8ToUtf16(std::string(parsed.headword)), parsed.offset, parsed.length,
                     static_cast<uint32_t>(lineNumber), &firstLine)) {
        return true;
    }
    *what = DuplicateRefusal("headword", parsed.headword, "on line " + std::to_string(firstLine));
    return false;
}

// The lines of a metadata entry's text, each without its trailing blanks.
std::vector<std::string_view> TrimmedLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// The value of a metadata entry as dictd's tools write it: often under its
// own headword on the first line, indented, with blank lines around. Joined
// into one line when oneLine; valid UTF-8 either way.
std::string MetadataValue(std::string_view text, bool oneLine) {
    const std::vector<std::string_view> lines = TrimmedLines(text);
    const auto blank = [](std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; };
    size_t first = 0;
    if (!lines.empty() && DictdMetadataName(lines[0].substr(std::min(lines[0].find_first_not_of(" \t"), lines[0].size())))) {
        first = 1;
    }
    while (first < lines.size() && blank(lines[first])) ++first;
    size_t last = lines.size();
    while (last > first && blank(lines[last - 1])) --last;
    size_t indent = std::string_view::npos;
    for (size_t i = first; i < last; ++i) {
        if (!blank(lines[i])) indent = std::min(indent, lines[i].find_first_not_of(" \t"));
    }
    std::string value;
    for (size_t i = first; i < last; ++i) {
        if (oneLine) {
            if (blank(lines[i])) continue;
            if (!value.empty()) value += ' ';
            value += lines[i].substr(lines[i].find_first_not_of(" \t"));
        } else {
            if (i > first) value += '\n';
            if (!blank(lines[i])) value += lines[i].substr(indent);
        }
    }
    return Utf16ToUtf8(Utf8ToUtf16(value));
}

// The title, address and description a dictd database gives in its
// metadata entries; the long description stands in for a missing one.
std::optional<lexstore::tools::DictionaryDescription> DictdDescription(const DictdMetadata& metadata,
                                                                       const SourceText& text) {
    const auto value = [&](const char* name, bool oneLine) {
        const auto found = metadata.find(name);
        if (found == metadata.end()) return std::string();
        std::string raw;
        text.Append(found->second.first, found->second.second, &raw);
        return MetadataValue(raw, oneLine);
    };
    lexstore::tools::DictionaryDescription description {value("short", true), value("url", true),
                                                        value("info", false)};
    if (description.description.empty()) description.description = value("long", false);
    if (description.title.empty() && description.url.empty() && description.description.empty()) {
        return std::nullopt;
    }
    return description;
}

}  // namespace

bool ReadDictdDatabase(const std::string& indexPath, const std::string& dictPath,
                       PieceSource* database, InputErrors* errors, Duplicates duplicates) {
    std::string index;
    if (!ReadText(indexPath, &index, errors)) return false;
    std::string error;
    std::unique_ptr<SourceText> text = OpenSourceFile(dictPath, &error);
    if (text == nullptr) return FailWhole(errors, error);

    const auto lineCount = static_cast<size_t>(std::count(index.begin(), index.end(), '\n')) + 1;
    PieceSourceBuilder builder(duplicates, lineCount);
    DictdMetadata metadata;
    ForEachLine(index, [&](size_t lineNumber, std::string_view line) {
        DictdIndexLine parsed;
        std::string what;
        if (!ReadDictdIndexLine(line, text->Size(), dictPath, &parsed, &what) ||
            !TakeDictdLine(parsed, indexPath, lineNumber, &builder, &metadata, &what)) {
            return errors->Add(AtLine(indexPath, lineNumber, what));
        }
        return true;
    });
    if (errors->Any()) return false;
    index = {};
    auto description = DictdDescription(metadata, *text);
    builder.Finish(
        std::move(text), [](std::string_view bytes, std::string* out) { out->append(bytes); },
        [indexPath](uint32_t line) { return indexPath + ":" + std::to_string(line); }, std::move(description),
        database);
    return true;
}

bool ReadDictdSource(const std::string& indexPath, const std::string& dictPath,
                     std::vector<SourceEntry>* entries, InputErrors* errors, Duplicates duplicates) {
    PieceSource database;
    if (!ReadDictdDatabase(indexPath, dictPath, &database, errors, duplicates)) return false;
    std::vector<SourceEntry> result(database.Count());
    for (size_t i = 0; i < result.size(); ++i) {
        result[i].key = database.Key(i);
        database.Content(i, &result[i].content);
    }
    *entries = std::move(result);
    return true;
}

}  // namespace lexbuild
