// Readers of the inputs lexbuild compiles: a tab-separated source, a dictd
// database, and a list of IPv4 ranges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lexbuild {

// One entry to compile. The content is stored as is; the readers give it as
// UTF-16LE text.
struct SourceEntry {
    std::u16string key;
    uint32_t tag = 0;
    std::vector<uint8_t> content;
};

// One range of an IP-address dictionary: from start up to the next range's
// start, described by text.
struct IpRange {
    uint32_t start = 0;  // first octet in the most significant byte
    std::u16string text;
};

// The whole of a file; path is UTF-8. Fails with "path: cannot open" or
// "path: cannot read".
bool ReadFileBytes(const std::string& path, std::string* bytes, std::string* error);

// UTF-8 lines "key<TAB>tag<TAB>content". The tag is decimal or 0x-prefixed
// hexadecimal; the content may hold \n, \t and \\ escapes. Empty lines are
// skipped; a trailing CR is ignored. Entries come back in file order,
// duplicates included (the compiler reports those).
bool ReadTsvSource(const std::string& path, std::vector<SourceEntry>* entries, std::string* error);

// A dictd database: the .index file (lines "headword<TAB>offset<TAB>length",
// numbers in dictd's base64) and the .dict file, plain or gzip-compressed
// (.dict.dz). Headwords that occur more than once are merged into one entry,
// their texts joined by an empty line in index order. Tag 0.
bool ReadDictdSource(const std::string& indexPath, const std::string& dictPath,
                     std::vector<SourceEntry>* entries, std::string* error);

// UTF-8 lines "a.b.c.d<TAB>text". Ranges come back sorted by start; a start
// that occurs twice is an error.
bool ReadIpRanges(const std::string& path, std::vector<IpRange>* ranges, std::string* error);

}  // namespace lexbuild
