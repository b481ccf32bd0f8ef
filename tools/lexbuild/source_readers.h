// Readers of the inputs lexbuild compiles: a tab-separated source, a dictd
// database, and a list of IPv4 ranges. Each reader has a file of its own
// (tsv_reader.cpp, dictd_reader.cpp, ip_list_reader.cpp); what they share
// is in source_readers.cpp.
#pragma once

#include "lexbuild/duplicate_policy.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lexbuild {

// One entry to compile. The content is stored as is; the readers give it as
// UTF-16LE text.
struct SourceEntry {
    std::u16string key;
    uint32_t tag = 0;
    std::vector<uint8_t> content;
    size_t line = 0;  // the source line it was first read from; 0 when it has none
};

// One range of an IP-address dictionary: from start up to the next range's
// start, described by text.
struct IpRange {
    uint32_t start = 0;  // first octet in the most significant byte
    std::u16string text;
};

// Where the compiler takes entries from. Keys are held; contents are asked
// for one at a time, in any order and possibly more than once, so that a
// large source never has all of its texts converted at once.
class EntrySource {
public:
    virtual ~EntrySource() = default;
    virtual size_t Count() const = 0;
    virtual const std::u16string& Key(size_t index) const = 0;
    virtual uint32_t Tag(size_t index) const = 0;
    // The content as stored: UTF-16LE from the readers. Replaces *content.
    virtual void Content(size_t index, std::vector<uint8_t>* content) const = 0;
    // Where the entry was read, for messages: "path:line", or "path: entry N"
    // for a binary input; empty when it was not read from a file.
    virtual std::string Origin(size_t index) const = 0;
};

// Entries already in memory, read from path when it is given.
class EntryList final : public EntrySource {
public:
    explicit EntryList(const std::vector<SourceEntry>& entries, std::string path = {})
        : m_entries(entries), m_path(std::move(path)) {}
    size_t Count() const override { return m_entries.size(); }
    const std::u16string& Key(size_t index) const override { return m_entries[index].key; }
    uint32_t Tag(size_t index) const override { return m_entries[index].tag; }
    void Content(size_t index, std::vector<uint8_t>* content) const override {
        *content = m_entries[index].content;
    }
    std::string Origin(size_t index) const override {
        const size_t line = m_entries[index].line;
        return m_path.empty() || line == 0 ? std::string() : m_path + ":" + std::to_string(line);
    }

private:
    const std::vector<SourceEntry>& m_entries;
    std::string m_path;
};

// The problems found in one input, each a line "path:line: what". Readers
// go on past a bad line so that one run shows what to fix, up to a limit
// after which they stop.
class InputErrors {
public:
    static constexpr size_t kDefaultLimit = 20;
    explicit InputErrors(size_t limit = kDefaultLimit) : m_limit(limit) {}

    // Records a problem; false once the limit is passed, when reading should stop.
    bool Add(std::string message);
    // Forgets what was recorded, for a reader that explains the input as a whole instead.
    void Clear() {
        m_messages.clear();
        m_truncated = false;
    }
    bool Any() const { return !m_messages.empty(); }
    // Whether problems beyond the limit were found and left out.
    bool Truncated() const { return m_truncated; }
    const std::vector<std::string>& Messages() const { return m_messages; }
    // The messages one to a line, then "... and more" when some were left out.
    std::string Text() const;

private:
    size_t m_limit;
    bool m_truncated = false;
    std::vector<std::string> m_messages;
};

// The whole of a file; path is UTF-8. Fails with "path: cannot open" or
// "path: cannot read".
bool ReadFileBytes(const std::string& path, std::string* bytes, std::string* error);

// When the first bytes of a file show it to be none of the texts lexbuild
// reads, a sentence naming what it is and what to do instead ("this is a
// compiled dictionary already (lexquery reads it)"); empty otherwise.
std::string ForeignFileKind(std::string_view bytes);

// Whether text is an IP list: it has at least one line, and every line that
// is neither empty nor a comment starts with an address, range or block.
bool LooksLikeIpList(std::string_view text);

// UTF-8 lines "key<TAB>tag<TAB>content". The tag is decimal or 0x-prefixed
// hexadecimal; the content may hold \n, \t and \\ escapes. Empty lines are
// skipped; a trailing CR is ignored. Entries come back in the order of their
// first line. A merged content joins the contents with a line break; the
// tags of merged lines must be equal.
bool ReadTsvSource(const std::string& path, std::vector<SourceEntry>* entries,
                   InputErrors* errors, Duplicates duplicates = Duplicates::Error);

// A dictd database: the .index file (lines "headword<TAB>offset<TAB>length",
// numbers in dictd's base64) and the .dict file, plain or gzip-compressed
// (.dict.dz). A headword listed more than once names one sense per line, so
// by default its texts are merged, joined by an empty line in index order.
// Tag 0.
bool ReadDictdSource(const std::string& indexPath, const std::string& dictPath,
                     std::vector<SourceEntry>* entries, InputErrors* errors,
                     Duplicates duplicates = Duplicates::Merge);

class PieceSource;

// The note of a dictd or StarDict entry left out for its empty headword.
inline constexpr std::string_view kEmptyHeadwordLeftOut = "empty headword, entry left out (no lookup could reach it)";

// Reads a dictd database as ReadDictdSource does, without converting its
// texts. Its metadata entries ("00-database-short", "-url", "-info", and
// the like) are not headwords: short, url and info (or long) become the
// source's description. Entries with an empty headword are left out, each
// with a note.
bool ReadDictdDatabase(const std::string& indexPath, const std::string& dictPath,
                       PieceSource* database, InputErrors* errors,
                       Duplicates duplicates = Duplicates::Merge);

// UTF-8 lines "ADDRESS<TAB>text", where ADDRESS is a start a.b.c.d (the
// range runs up to the next start), a range a.b.c.d-e.f.g.h, or a block
// a.b.c.d/n; a line whose first character other than blanks is '#' is a
// comment. Ranges come back
// sorted by start. After a range with an end that the next range does not
// follow directly, a range of gapText starts, so that the addresses in
// between are not found as part of it. Starts given twice and ranges that
// overlap are errors.
bool ReadIpRanges(const std::string& path, std::vector<IpRange>* ranges, InputErrors* errors,
                  const std::u16string& gapText = std::u16string());

}  // namespace lexbuild
