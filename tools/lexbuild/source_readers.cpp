#include "source_readers.h"

#include "piece_source.h"
#include "source_text.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "text_escapes.h"
#include "text_lines.h"
#include "utf.h"

namespace lexbuild {
namespace {

using lexstore::tools::IsValidUtf8;
using lexstore::tools::Unescape;
using lexstore::tools::Utf16ToUtf8;
using lexstore::tools::Utf8ToUtf16;

bool Fail(std::string* error, std::string message) {
    if (error != nullptr) *error = std::move(message);
    return false;
}

std::string AtLine(const std::string& path, size_t line, std::string_view what) {
    return path + ":" + std::to_string(line) + ": " + std::string(what);
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }



// The converter hides malformed bytes behind U+FFFD, while a genuine U+FFFD
// survives the round trip unchanged, so only malformed input comes back
// different.

// Byte order is fixed so that a file compiled on any host reads the same.
std::vector<uint8_t> Utf16LeBytes(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

// from_chars takes no sign, prefix or blanks for an unsigned type, which is
// the strictness wanted here.
bool ParseTag(std::string_view text, uint32_t* tag, std::string* what) {
    int base = 10;
    std::string_view digits = text;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        base = 16;
        digits.remove_prefix(2);
    }
    uint32_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, rc] = std::from_chars(digits.data(), end, value, base);
    if (digits.empty() || stop != end || rc == std::errc::invalid_argument) {
        *what = "bad tag " + Quoted(text) + " (decimal or 0x hexadecimal expected)";
        return false;
    }
    if (rc == std::errc::result_out_of_range) {
        *what = "tag " + Quoted(text) + " does not fit in 32 bits";
        return false;
    }
    *tag = value;
    return true;
}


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

bool ParseQuad(std::string_view text, uint32_t* address) {
    uint32_t result = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (!text.starts_with('.')) return false;
            text.remove_prefix(1);
        }
        size_t digits = 0;
        uint32_t value = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
            value = value * 10 + static_cast<uint32_t>(text[digits] - '0');
            if (value > 255) return false;
            ++digits;
        }
        if (digits == 0) return false;
        // Some parsers read a leading zero as octal; refusing it keeps the
        // file from meaning different things to different tools.
        if (digits > 1 && text[0] == '0') return false;
        result = (result << 8) | value;
        text.remove_prefix(digits);
    }
    if (!text.empty()) return false;
    *address = result;
    return true;
}

std::string FormatQuad(uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// The addresses one line of an IP list names: from first to last, or from
// first up to the next start when open.
struct AddressSpan {
    uint32_t first = 0;
    uint32_t last = 0;
    bool open = true;
};

// Reads "a.b.c.d", "a.b.c.d-e.f.g.h" or "a.b.c.d/n"; on failure says why.
bool ParseAddressSpan(std::string_view text, AddressSpan* span, std::string* what) {
    const size_t dash = text.find('-');
    const size_t slash = text.find('/');
    const std::string_view first = text.substr(0, std::min(dash, slash));
    if (!ParseQuad(first, &span->first)) {
        *what = "bad IPv4 address " + Quoted(first) + " (four decimal parts 0..255 expected)";
        return false;
    }
    span->last = span->first;
    span->open = dash == std::string_view::npos && slash == std::string_view::npos;
    if (dash != std::string_view::npos) {
        const std::string_view last = text.substr(dash + 1);
        if (!ParseQuad(last, &span->last)) {
            *what = "bad IPv4 address " + Quoted(last) + " at the end of the range (four decimal parts 0..255 expected)";
            return false;
        }
        if (span->last < span->first) {
            *what = "the range " + std::string(text) + " ends before it starts";
            return false;
        }
    } else if (slash != std::string_view::npos) {
        const std::string_view bits = text.substr(slash + 1);
        unsigned prefix = 0;
        const auto [stop, rc] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
        if (bits.empty() || stop != bits.data() + bits.size() || rc != std::errc() || prefix > 32 ||
            (bits.size() > 1 && bits[0] == '0')) {
            *what = "bad prefix length " + Quoted(bits) + " (0 to 32 expected)";
            return false;
        }
        const uint32_t hostBits = prefix == 0 ? 0xFFFFFFFFu : (uint32_t {1} << (32 - prefix)) - 1;
        // A block written from one of its inner addresses is most likely a
        // typing slip; guessing which block was meant would hide it.
        if ((span->first & hostBits) != 0) {
            *what = "the block " + std::string(text) + " does not start at its first address (" +
                    FormatQuad(span->first & ~hostBits) + "/" + std::string(bits) + " would)";
            return false;
        }
        span->last = span->first | hostBits;
    }
    return true;
}

// Lines of an IP list that hold no range: empty or blank ones and comments.
bool IsIpListFiller(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos || line[first] == '#';
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::string* bytes, std::string* error) {
    std::ifstream in(lexstore::tools::PathFromUtf8(path), std::ios::binary);
    if (!in) return Fail(error, path + ": cannot open");
    std::string data;
    std::error_code unknown;
    const auto size = std::filesystem::file_size(lexstore::tools::PathFromUtf8(path), unknown);
    if (!unknown && size <= std::numeric_limits<uint32_t>::max()) data.reserve(static_cast<size_t>(size));
    char buffer[64 * 1024];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        data.append(buffer, static_cast<size_t>(in.gcount()));
    }
    // A folder opens fine on POSIX and only fails here.
    if (in.bad()) return Fail(error, path + ": cannot read");
    *bytes = std::move(data);
    return true;
}

bool InputErrors::Add(std::string message) {
    if (m_messages.size() >= m_limit) {
        m_truncated = true;
        return false;
    }
    m_messages.push_back(std::move(message));
    return true;
}

std::string InputErrors::Text() const {
    std::string text;
    for (const std::string& message : m_messages) {
        if (!text.empty()) text += '\n';
        text += message;
    }
    if (m_truncated) text += "\n... and more (only the first " + std::to_string(m_limit) + " errors are shown)";
    return text;
}

std::string ForeignFileKind(std::string_view bytes) {
    if (bytes.starts_with("\x1F\x8B")) {
        return "this is gzip-compressed (the text of a dictd database?); give the database's "
               ".index file, with --format dictd";
    }
    if (bytes.starts_with("WHXI")) return "this is a compiled dictionary already (lexquery reads it)";
    if (bytes.starts_with("WHXU")) return "this is the index of an updatable store (lexedit edits it)";
    if (bytes.starts_with("10ep")) return "this is a package archive (lexpack --list shows what it holds)";
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return "this is UTF-16 text; lexbuild reads UTF-8";
    }
    return {};
}

bool LooksLikeIpList(std::string_view text) {
    bool any = false;
    const bool all = ForEachLine(text, [&](size_t, std::string_view line) {
        if (IsIpListFiller(line)) return true;
        AddressSpan span;
        std::string what;
        any = true;
        return ParseAddressSpan(line.substr(0, line.find('\t')), &span, &what);
    });
    return all && any;
}

namespace {

bool FailWhole(InputErrors* errors, std::string message) {
    errors->Add(std::move(message));
    return false;
}

// Reads path and refuses, with one message, a file of another kind.
bool ReadText(const std::string& path, std::string* data, InputErrors* errors) {
    std::string error;
    if (!ReadFileBytes(path, data, &error)) return FailWhole(errors, error);
    const std::string kind = ForeignFileKind(*data);
    if (!kind.empty()) return FailWhole(errors, path + ": " + kind);
    return true;
}

}  // namespace

bool ReadTsvSource(const std::string& path, std::vector<SourceEntry>* entries, InputErrors* errors,
                   Duplicates duplicates) {
    std::string data;
    if (!ReadText(path, &data, errors)) return false;
    // Compiled as words, an IP list would give a dictionary that answers
    // only the exact starts, which is never what was meant.
    if (LooksLikeIpList(data)) {
        return FailWhole(errors, path + ": this looks like an IP list (every line starts with "
                                        "an address); compile it with --format ip");
    }

    std::vector<SourceEntry> result;
    std::unordered_map<std::u16string, size_t> positions;
    std::string content;
    std::string what;
    ForEachLine(data, [&](size_t lineNumber, std::string_view line) {
        const auto fail = [&](std::string_view why) {
            return errors->Add(AtLine(path, lineNumber, why));
        };
        // KEY<TAB>CONTENT (tag 0) or KEY<TAB>TAG<TAB>CONTENT.
        const size_t firstTab = line.find('\t');
        if (firstTab == std::string_view::npos) {
            return fail("no tab (key<TAB>content or key<TAB>tag<TAB>content expected)");
        }
        const size_t secondTab = line.find('\t', firstTab + 1);
        if (secondTab != std::string_view::npos && line.find('\t', secondTab + 1) != std::string_view::npos) {
            return fail("more than 3 fields (write \\t for a tab in the content)");
        }

        SourceEntry entry;
        const std::string key(line.substr(0, firstTab));
        if (key.empty()) return fail("empty key (every entry needs a key)");
        if (!IsValidUtf8(key)) return fail("invalid UTF-8 in the key");
        entry.key = Utf8ToUtf16(key);

        size_t contentStart = firstTab + 1;
        if (secondTab != std::string_view::npos) {
            if (!ParseTag(line.substr(firstTab + 1, secondTab - firstTab - 1), &entry.tag, &what)) {
                return fail(what + "; of three fields the middle one is the tag (write \\t for a tab in the content)");
            }
            contentStart = secondTab + 1;
        }

        if (!Unescape(line.substr(contentStart), &content, &what)) return fail(what);
        if (!IsValidUtf8(content)) return fail("invalid UTF-8 in the content");
        entry.content = Utf16LeBytes(Utf8ToUtf16(content));

        const auto [found, inserted] = positions.try_emplace(entry.key, result.size());
        if (inserted) {
            entry.line = lineNumber;
            result.push_back(std::move(entry));
            return true;
        }
        SourceEntry& first = result[found->second];
        const std::string firstLine = std::to_string(first.line);
        switch (duplicates) {
            case Duplicates::Error:
                return fail("duplicate key " + Quoted(key) + ", first on line " + firstLine +
                            " (--duplicates first or merge keeps one entry)");
            case Duplicates::First:
                return true;
            case Duplicates::Merge:
                if (entry.tag != first.tag) {
                    return fail("key " + Quoted(key) + " has tag " + std::to_string(entry.tag) +
                                " here but " + std::to_string(first.tag) + " on line " + firstLine +
                                "; lines merged into one entry need the same tag");
                }
                first.content.push_back('\n');
                first.content.push_back(0);
                first.content.insert(first.content.end(), entry.content.begin(), entry.content.end());
                return true;
        }
        return true;
    });
    if (errors->Any()) return false;
    *entries = std::move(result);
    return true;
}

namespace {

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

// The value of a metadata entry as dictd's tools write it: often under its
// own headword on the first line, indented, with blank lines around. Joined
// into one line when oneLine; valid UTF-8 either way.
std::string MetadataValue(std::string_view text, bool oneLine) {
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
std::optional<lexstore::tools::DictionaryDescription> DictdDescription(
    const std::unordered_map<std::string, std::pair<uint64_t, uint64_t>>& metadata, const SourceText& text) {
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
    std::unique_ptr<SourceText> text;
    {
        std::string error;
        text = OpenSourceFile(dictPath, &error);
        if (text == nullptr) return FailWhole(errors, error);
    }

    const auto lineCount = static_cast<size_t>(std::count(index.begin(), index.end(), '\n')) + 1;
    PieceSourceBuilder builder(duplicates, lineCount);
    std::unordered_map<std::string, std::pair<uint64_t, uint64_t>> metadata;
    ForEachLine(index, [&](size_t lineNumber, std::string_view line) {
        const auto fail = [&](std::string_view why) {
            return errors->Add(AtLine(indexPath, lineNumber, why));
        };
        // A fourth field, the headword as first written, is what some
        // index writers add when they fold the first; it is read past.
        const size_t firstTab = line.find('\t');
        const size_t secondTab =
            firstTab == std::string_view::npos ? firstTab : line.find('\t', firstTab + 1);
        const size_t thirdTab =
            secondTab == std::string_view::npos ? secondTab : line.find('\t', secondTab + 1);
        if (secondTab == std::string_view::npos ||
            (thirdTab != std::string_view::npos && line.find('\t', thirdTab + 1) != std::string_view::npos)) {
            return fail("headword<TAB>offset<TAB>length[<TAB>original headword] expected");
        }
        const std::string_view offsetText = line.substr(firstTab + 1, secondTab - firstTab - 1);
        const std::string_view lengthText =
            line.substr(secondTab + 1, thirdTab == std::string_view::npos ? thirdTab : thirdTab - secondTab - 1);
        uint64_t offset = 0;
        uint64_t length = 0;
        if (!DecodeDictdNumber(offsetText, &offset)) {
            return fail("bad offset " + Quoted(offsetText) + " (dictd base64 expected)");
        }
        if (!DecodeDictdNumber(lengthText, &length)) {
            return fail("bad length " + Quoted(lengthText) + " (dictd base64 expected)");
        }
        if (length > PieceSourceBuilder::kLongestPiece) {
            return fail("length " + std::to_string(length) + " is more than an entry can hold (4 GiB)");
        }
        if (offset > text->Size() || length > text->Size() - offset) {
            return fail("offset " + std::to_string(offset) + " and length " +
                        std::to_string(length) + " run past the end of " + dictPath + " (" +
                        std::to_string(text->Size()) + " bytes of text)");
        }

        const std::string_view headword = line.substr(0, firstTab);
        if (const auto name = DictdMetadataName(headword)) {
            metadata.try_emplace(std::string(*name), offset, length);
            return true;
        }
        // dictd's index writers leave a headword of punctuation alone
        // empty; no lookup reaches such an entry, and the rest of the
        // database is still worth compiling.
        if (headword.empty()) {
            builder.Note(AtLine(indexPath, lineNumber, kEmptyHeadwordLeftOut));
            return true;
        }
        // Real databases carry stray Latin-1 and the like; losing a character
        // to U+FFFD beats refusing the whole dictionary.
        uint32_t firstLine = 0;
        if (!builder.Add(Utf8ToUtf16(std::string(headword)), offset, length,
                         static_cast<uint32_t>(lineNumber), &firstLine)) {
            return fail("duplicate headword " + Quoted(headword) + ", first on line " +
                        std::to_string(firstLine) + " (--duplicates first or merge keeps one entry)");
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

bool ReadIpRanges(const std::string& path, std::vector<IpRange>* ranges, InputErrors* errors,
                  const std::u16string& gapText) {
    std::string data;
    if (!ReadText(path, &data, errors)) return false;

    struct Line {
        AddressSpan span;
        size_t number;
        std::u16string text;
    };
    std::vector<Line> lines;
    size_t tabbed = 0;
    size_t badAddress = 0;
    ForEachLine(data, [&](size_t lineNumber, std::string_view line) {
        if (IsIpListFiller(line)) return true;
        const auto fail = [&](std::string_view why) {
            return errors->Add(AtLine(path, lineNumber, why));
        };
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            return fail("address<TAB>text expected (an address a.b.c.d, a range a.b.c.d-e.f.g.h or a block a.b.c.d/n)");
        }
        ++tabbed;
        Line parsed {{}, lineNumber, {}};
        std::string what;
        if (!ParseAddressSpan(line.substr(0, tab), &parsed.span, &what)) {
            ++badAddress;
            return fail(what);
        }
        const std::string text(line.substr(tab + 1));
        if (!IsValidUtf8(text)) return fail("invalid UTF-8 in the text");
        parsed.text = Utf8ToUtf16(text);
        lines.push_back(std::move(parsed));
        return true;
    });
    // Twenty lines of "bad address" say less than naming what the file is.
    if (lines.empty() && tabbed > 0 && badAddress == tabbed) {
        errors->Clear();
        return FailWhole(errors, path + ": no line starts with an IPv4 address; if this is a "
                                        "list of words, compile it with --format tsv");
    }
    if (errors->Truncated()) return false;

    // Sorting by line too puts the later of two equal starts second, which
    // is the line the message should blame.
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return a.span.first != b.span.first ? a.span.first < b.span.first : a.number < b.number;
    });
    // The closed range reaching furthest so far: a start at or below its
    // end lies inside it, however many ranges start in between.
    const Line* reach = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        bool more = true;
        if (i > 0 && line.span.first == lines[i - 1].span.first) {
            more = errors->Add(AtLine(path, line.number,
                                      "start " + FormatQuad(line.span.first) +
                                          " already given on line " + std::to_string(lines[i - 1].number)));
        } else if (reach != nullptr && line.span.first <= reach->span.last) {
            more = errors->Add(AtLine(path, line.number,
                                      "start " + FormatQuad(line.span.first) + " lies in the range " +
                                          FormatQuad(reach->span.first) + "-" +
                                          FormatQuad(reach->span.last) + " of line " +
                                          std::to_string(reach->number)));
        }
        if (!more) break;
        if (!line.span.open && (reach == nullptr || line.span.last > reach->span.last)) reach = &line;
    }
    if (errors->Any()) return false;

    std::vector<IpRange> result;
    result.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        Line& line = lines[i];
        result.push_back({line.span.first, std::move(line.text)});
        // A lookup takes the nearest start at or below an address; an
        // address past this range's end needs a start of its own.
        const bool followed = i + 1 < lines.size() && lines[i + 1].span.first == line.span.last + 1;
        if (!line.span.open && line.span.last != 0xFFFFFFFFu && !followed) {
            result.push_back({line.span.last + 1, gapText});
        }
    }
    *ranges = std::move(result);
    return true;
}

}  // namespace lexbuild
