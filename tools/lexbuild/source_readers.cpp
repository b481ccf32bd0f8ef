#include "source_readers.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "utf.h"

namespace lexbuild {
namespace {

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


// Calls visit(lineNumber, line) for every non-empty line, without its line
// break and one trailing CR. Line numbers count every line, empty ones too,
// so that messages point where an editor does. Stops at the first false.
template <typename Visit>
bool ForEachLine(std::string_view text, Visit visit) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        if (!visit(lineNumber, line)) return false;
    }
    return true;
}

// The converter hides malformed bytes behind U+FFFD, while a genuine U+FFFD
// survives the round trip unchanged, so only malformed input comes back
// different.
bool IsValidUtf8(const std::string& text) { return Utf16ToUtf8(Utf8ToUtf16(text)) == text; }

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

bool Unescape(std::string_view text, std::string* out, std::string* what) {
    out->clear();
    out->reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            *out += text[i];
            continue;
        }
        if (++i == text.size()) {
            *what = "backslash at the end of the content (write \\\\ for a backslash)";
            return false;
        }
        switch (text[i]) {
            case 'n': *out += '\n'; break;
            case 't': *out += '\t'; break;
            case '\\': *out += '\\'; break;
            default: {
                const auto byte = static_cast<unsigned char>(text[i]);
                if (byte > 0x20 && byte < 0x7F) {
                    *what = std::string("unknown escape \\") + text[i];
                } else {
                    static constexpr char kHex[] = "0123456789ABCDEF";
                    *what = std::string("unknown escape: backslash before byte 0x") +
                            kHex[byte >> 4] + kHex[byte & 0xF];
                }
                return false;
            }
        }
    }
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

bool Gunzip(const std::string& compressed, std::string* out, std::string* what) {
    z_stream stream {};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        *what = "cannot start zlib";
        return false;
    }
    struct End {
        z_stream* stream;
        ~End() { inflateEnd(stream); }
    } end {&stream};

    // avail_in is only 32 bits wide, so a huge file goes in by pieces.
    constexpr size_t kMaxPiece = size_t {1} << 30;
    size_t fed = 0;
    std::vector<unsigned char> buffer(256 * 1024);
    out->clear();
    for (;;) {
        if (stream.avail_in == 0 && fed < compressed.size()) {
            const size_t piece = std::min(compressed.size() - fed, kMaxPiece);
            stream.next_in =
                reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + fed));
            stream.avail_in = static_cast<uInt>(piece);
            fed += piece;
        }
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        const int rc = inflate(&stream, Z_NO_FLUSH);
        out->append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        if (rc == Z_STREAM_END) {
            // gzip allows members to be concatenated, and gzip -d reads them
            // all; anything else after the end is padding it ignores too.
            const size_t next = fed - stream.avail_in;
            if (compressed.size() - next >= 2 && compressed[next] == '\x1F' &&
                compressed[next + 1] == '\x8B') {
                inflateReset(&stream);
                continue;
            }
            return true;
        }
        if (rc == Z_BUF_ERROR && stream.avail_in == 0 && fed == compressed.size()) {
            *what = "gzip data cut short";
            return false;
        }
        if (rc != Z_OK) {
            *what = std::string("corrupt gzip data") +
                    (stream.msg != nullptr ? std::string(" (") + stream.msg + ")" : std::string());
            return false;
        }
    }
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

}  // namespace

bool ReadFileBytes(const std::string& path, std::string* bytes, std::string* error) {
    std::ifstream in(lexstore::tools::PathFromUtf8(path), std::ios::binary);
    if (!in) return Fail(error, path + ": cannot open");
    std::string data;
    char buffer[64 * 1024];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        data.append(buffer, static_cast<size_t>(in.gcount()));
    }
    // A folder opens fine on POSIX and only fails here.
    if (in.bad()) return Fail(error, path + ": cannot read");
    *bytes = std::move(data);
    return true;
}

bool ReadTsvSource(const std::string& path, std::vector<SourceEntry>* entries, std::string* error) {
    std::string data;
    if (!ReadFileBytes(path, &data, error)) return false;

    std::vector<SourceEntry> result;
    std::string content;
    std::string what;
    const bool ok = ForEachLine(data, [&](size_t lineNumber, std::string_view line) {
        const auto fail = [&](std::string_view why) {
            return Fail(error, AtLine(path, lineNumber, why));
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

        result.push_back(std::move(entry));
        return true;
    });
    if (!ok) return false;
    *entries = std::move(result);
    return true;
}

bool ReadDictdSource(const std::string& indexPath, const std::string& dictPath,
                     std::vector<SourceEntry>* entries, std::string* error) {
    std::string index;
    if (!ReadFileBytes(indexPath, &index, error)) return false;
    std::string dict;
    if (!ReadFileBytes(dictPath, &dict, error)) return false;
    if (dict.size() >= 2 && dict[0] == '\x1F' && dict[1] == '\x8B') {
        std::string text;
        std::string what;
        if (!Gunzip(dict, &text, &what)) return Fail(error, dictPath + ": " + what);
        dict = std::move(text);
    }

    // Texts stay UTF-8 until every duplicate has been appended, so that each
    // entry is converted once.
    std::vector<std::u16string> keys;
    std::vector<std::string> texts;
    std::unordered_map<std::u16string, size_t> positions;
    const bool ok = ForEachLine(index, [&](size_t lineNumber, std::string_view line) {
        const auto fail = [&](std::string_view why) {
            return Fail(error, AtLine(indexPath, lineNumber, why));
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
        if (offset > dict.size() || length > dict.size() - offset) {
            return fail("offset " + std::to_string(offset) + " and length " +
                        std::to_string(length) + " run past the end of " + dictPath + " (" +
                        std::to_string(dict.size()) + " bytes of text)");
        }
        const std::string_view text =
            std::string_view(dict).substr(static_cast<size_t>(offset), static_cast<size_t>(length));

        // Real databases carry stray Latin-1 and the like; losing a character
        // to U+FFFD beats refusing the whole dictionary.
        std::u16string key = Utf8ToUtf16(std::string(line.substr(0, firstTab)));
        const auto [found, inserted] = positions.try_emplace(key, keys.size());
        if (inserted) {
            keys.push_back(std::move(key));
            texts.emplace_back(text);
        } else {
            std::string& joined = texts[found->second];
            joined += "\n\n";
            joined += text;
        }
        return true;
    });
    if (!ok) return false;

    std::vector<SourceEntry> result(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        result[i].key = std::move(keys[i]);
        result[i].content = Utf16LeBytes(Utf8ToUtf16(texts[i]));
    }
    *entries = std::move(result);
    return true;
}

bool ReadIpRanges(const std::string& path, std::vector<IpRange>* ranges, std::string* error) {
    std::string data;
    if (!ReadFileBytes(path, &data, error)) return false;

    struct Line {
        uint32_t start;
        size_t number;
        std::u16string text;
    };
    std::vector<Line> lines;
    const bool ok = ForEachLine(data, [&](size_t lineNumber, std::string_view line) {
        const auto fail = [&](std::string_view why) {
            return Fail(error, AtLine(path, lineNumber, why));
        };
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return fail("address<TAB>text expected");
        uint32_t start = 0;
        if (!ParseQuad(line.substr(0, tab), &start)) {
            return fail("bad IPv4 address " + Quoted(line.substr(0, tab)) +
                        " (four decimal parts 0..255 expected)");
        }
        const std::string text(line.substr(tab + 1));
        if (!IsValidUtf8(text)) return fail("invalid UTF-8 in the text");
        lines.push_back({start, lineNumber, Utf8ToUtf16(text)});
        return true;
    });
    if (!ok) return false;

    // Sorting by line too puts the later of two equal starts second, which
    // is the line the message should blame.
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return a.start != b.start ? a.start < b.start : a.number < b.number;
    });
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].start == lines[i - 1].start) {
            return Fail(error, AtLine(path, lines[i].number,
                                      "start " + FormatQuad(lines[i].start) +
                                          " already given on line " +
                                          std::to_string(lines[i - 1].number)));
        }
    }

    std::vector<IpRange> result;
    result.reserve(lines.size());
    for (Line& line : lines) result.push_back({line.start, std::move(line.text)});
    *ranges = std::move(result);
    return true;
}

}  // namespace lexbuild
