// The reader of a tab-separated source: lines "key<TAB>tag<TAB>content".
#include "lexbuild/source_readers.h"

#include "lexbuild/reader_support.h"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/numbers.h"
#include "common/text_escapes.h"
#include "common/utf.h"
#include "lexbuild/text_lines.h"

namespace lexbuild {
namespace {

using lexstore::tools::IsValidUtf8;
using lexstore::tools::NumberRead;
using lexstore::tools::Utf8ToUtf16;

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

bool ParseTag(std::string_view text, uint32_t* tag, std::string* what) {
    switch (lexstore::tools::ReadNumber(text, tag)) {
        case NumberRead::Ok: return true;
        case NumberRead::NotANumber:
            *what = "bad tag " + Quoted(text) + " (decimal or 0x hexadecimal expected)";
            return false;
        case NumberRead::OutOfRange:
            *what = "tag " + Quoted(text) + " does not fit in 32 bits";
            return false;
    }
    return false;
}

// The entry of one line, KEY<TAB>CONTENT (tag 0) or KEY<TAB>TAG<TAB>CONTENT;
// false with what saying why the line is bad.
bool ParseTsvLine(std::string_view line, SourceEntry* entry, std::string* what) {
    const auto fail = [what](std::string why) {
        *what = std::move(why);
        return false;
    };
    const size_t firstTab = line.find('\t');
    if (firstTab == std::string_view::npos) {
        return fail("no tab (key<TAB>content or key<TAB>tag<TAB>content expected)");
    }
    const size_t secondTab = line.find('\t', firstTab + 1);
    if (secondTab != std::string_view::npos && line.find('\t', secondTab + 1) != std::string_view::npos) {
        return fail("more than 3 fields (write \\t for a tab in the content)");
    }
    const std::string key(line.substr(0, firstTab));
    if (key.empty()) return fail("empty key (every entry needs a key)");
    if (!IsValidUtf8(key)) return fail("invalid UTF-8 in the key");
    entry->key = Utf8ToUtf16(key);

    size_t contentStart = firstTab + 1;
    if (secondTab != std::string_view::npos) {
        if (!ParseTag(line.substr(firstTab + 1, secondTab - firstTab - 1), &entry->tag, what)) {
            return fail(*what + "; of three fields the middle one is the tag (write \\t for a tab in the content)");
        }
        contentStart = secondTab + 1;
    }
    std::string content;
    if (!lexstore::tools::Unescape(line.substr(contentStart), &content, what)) return false;
    if (!IsValidUtf8(content)) return fail("invalid UTF-8 in the content");
    entry->content = Utf16LeBytes(Utf8ToUtf16(content));
    return true;
}

// The entries read so far, in the order of their first lines.
struct TsvEntries {
    std::vector<SourceEntry> entries;
    std::unordered_map<std::u16string, size_t> positions;
};

// Adds a later line's content to the entry of its key, joined by a line
// break; the lines of one entry must agree on its tag.
bool JoinTsvLine(SourceEntry& first, const SourceEntry& later, std::string_view key, std::string* what) {
    if (later.tag != first.tag) {
        *what = "key " + Quoted(key) + " has tag " + std::to_string(later.tag) + " here but " +
                std::to_string(first.tag) + " on line " + std::to_string(first.line) +
                "; lines merged into one entry need the same tag";
        return false;
    }
    first.content.push_back('\n');
    first.content.push_back(0);
    first.content.insert(first.content.end(), later.content.begin(), later.content.end());
    return true;
}

// Takes the entry of one line, its key as written being key; false with
// what saying why when the duplicates policy refuses it.
bool AddTsvEntry(SourceEntry entry, std::string_view key, Duplicates duplicates, TsvEntries* read,
                 std::string* what) {
    const auto [found, inserted] = read->positions.try_emplace(entry.key, read->entries.size());
    if (inserted) {
        read->entries.push_back(std::move(entry));
        return true;
    }
    SourceEntry& first = read->entries[found->second];
    return OnRepeatedKey(
        duplicates,
        [&] {
            *what = DuplicateRefusal("key", key, "on line " + std::to_string(first.line));
            return false;
        },
        [&] { return JoinTsvLine(first, entry, key, what); });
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
    TsvEntries read;
    ForEachLine(data, [&](size_t lineNumber, std::string_view line) {
        SourceEntry entry;
        entry.line = lineNumber;
        std::string what;
        if (!ParseTsvLine(line, &entry, &what) ||
            !AddTsvEntry(std::move(entry), line.substr(0, line.find('\t')), duplicates, &read, &what)) {
            return errors->Add(AtLine(path, lineNumber, what));
        }
        return true;
    });
    if (errors->Any()) return false;
    *entries = std::move(read.entries);
    return true;
}

}  // namespace lexbuild
