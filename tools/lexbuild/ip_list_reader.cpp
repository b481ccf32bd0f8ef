// The reader of an IP list: lines "ADDRESS<TAB>text" naming ranges of IPv4
// addresses.
#include "lexbuild/source_readers.h"

#include "lexbuild/reader_support.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/utf.h"
#include "lexbuild/text_lines.h"

namespace lexbuild {
namespace {

using lexstore::tools::IsValidUtf8;
using lexstore::tools::Utf8ToUtf16;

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

// Sets the end of the span that starts at span->first and whose prefix
// length is bits ("a.b.c.d/bits" is the whole text); on failure says why.
bool ParseBlockEnd(std::string_view text, std::string_view bits, AddressSpan* span, std::string* what) {
    unsigned prefix = 0;
    const auto [stop, rc] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
    // Prefix lengths are plain decimal: no leading zero, no hexadecimal.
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
    return true;
}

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
        return ParseBlockEnd(text, text.substr(slash + 1), span, what);
    }
    return true;
}

// Lines of an IP list that hold no range: empty or blank ones and comments.
bool IsIpListFiller(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos || line[first] == '#';
}

// One range line as read.
struct RangeLine {
    AddressSpan span;
    size_t number;
    std::u16string text;
};

// The range lines of data, in file order, each bad one reported. When no
// line at all starts with an address, says instead what the file likely is.
bool ReadRangeLines(const std::string& path, std::string_view data, InputErrors* errors,
                    std::vector<RangeLine>* lines) {
    size_t tabbed = 0;
    size_t badAddress = 0;
    ForEachLine(data, [&](size_t lineNumber, std::string_view line) {
        if (IsIpListFiller(line)) return true;
        const auto fail = [&](std::string_view why) { return errors->Add(AtLine(path, lineNumber, why)); };
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            return fail("address<TAB>text expected (an address a.b.c.d, a range a.b.c.d-e.f.g.h or a block a.b.c.d/n)");
        }
        ++tabbed;
        RangeLine parsed {{}, lineNumber, {}};
        std::string what;
        if (!ParseAddressSpan(line.substr(0, tab), &parsed.span, &what)) {
            ++badAddress;
            return fail(what);
        }
        const std::string text(line.substr(tab + 1));
        if (!IsValidUtf8(text)) return fail("invalid UTF-8 in the text");
        parsed.text = Utf8ToUtf16(text);
        lines->push_back(std::move(parsed));
        return true;
    });
    // Twenty lines of "bad address" say less than naming what the file is.
    if (lines->empty() && tabbed > 0 && badAddress == tabbed) {
        errors->Clear();
        return FailWhole(errors, path + ": no line starts with an IPv4 address; if this is a "
                                        "list of words, compile it with --format tsv");
    }
    return !errors->Truncated();
}

// Sorts the lines by start and reports each start given twice or lying
// inside an earlier range.
bool SortAndCheckOverlaps(const std::string& path, std::vector<RangeLine>* lines, InputErrors* errors) {
    // Sorting by line too puts the later of two equal starts second, which
    // is the line the message should blame.
    std::sort(lines->begin(), lines->end(), [](const RangeLine& a, const RangeLine& b) {
        return a.span.first != b.span.first ? a.span.first < b.span.first : a.number < b.number;
    });
    // The closed range reaching furthest so far: a start at or below its
    // end lies inside it, however many ranges start in between.
    const RangeLine* reach = nullptr;
    for (size_t i = 0; i < lines->size(); ++i) {
        const RangeLine& line = (*lines)[i];
        bool more = true;
        if (i > 0 && line.span.first == (*lines)[i - 1].span.first) {
            more = errors->Add(AtLine(path, line.number,
                                      "start " + FormatQuad(line.span.first) + " already given on line " +
                                          std::to_string((*lines)[i - 1].number)));
        } else if (reach != nullptr && line.span.first <= reach->span.last) {
            more = errors->Add(AtLine(path, line.number,
                                      "start " + FormatQuad(line.span.first) + " lies in the range " +
                                          FormatQuad(reach->span.first) + "-" + FormatQuad(reach->span.last) +
                                          " of line " + std::to_string(reach->number)));
        }
        if (!more) break;
        if (!line.span.open && (reach == nullptr || line.span.last > reach->span.last)) reach = &line;
    }
    return !errors->Any();
}

// The ranges of sorted lines, with a range of gapText after each closed
// range that the next one does not follow directly.
std::vector<IpRange> RangesWithGaps(std::vector<RangeLine>* lines, const std::u16string& gapText) {
    std::vector<IpRange> result;
    result.reserve(lines->size());
    for (size_t i = 0; i < lines->size(); ++i) {
        RangeLine& line = (*lines)[i];
        result.push_back({line.span.first, std::move(line.text)});
        // A lookup takes the nearest start at or below an address; an
        // address past this range's end needs a start of its own.
        const bool followed = i + 1 < lines->size() && (*lines)[i + 1].span.first == line.span.last + 1;
        if (!line.span.open && line.span.last != 0xFFFFFFFFu && !followed) {
            result.push_back({line.span.last + 1, gapText});
        }
    }
    return result;
}

}  // namespace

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

bool ReadIpRanges(const std::string& path, std::vector<IpRange>* ranges, InputErrors* errors,
                  const std::u16string& gapText) {
    std::string data;
    if (!ReadText(path, &data, errors)) return false;
    std::vector<RangeLine> lines;
    if (!ReadRangeLines(path, data, errors, &lines) || !SortAndCheckOverlaps(path, &lines, errors)) return false;
    *ranges = RangesWithGaps(&lines, gapText);
    return true;
}

}  // namespace lexbuild
