// Wildcard and similar-word search over the keys of an open compiled
// dictionary. Results are those of reading every key in turn with GetKey and
// matching it against the pattern (or each edit pattern of the probe); the
// keys are read in batches and the edit patterns checked in one pass, which
// gives the same answers much faster.
#include "format/byte_order.h"
#include "general/search_engine_general.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <string_view>

namespace lexstore {
namespace {

constexpr char16_t kAnyRun = u'*';
constexpr char16_t kAnyOne = u'?';

// The engine's folding collation is the CRT one: characters compare by
// their folded units.
constexpr auto Fold = CrtFoldCase;

bool SameFolded(const char16_t* a, size_t aLength, const char16_t* b, size_t bLength) {
    if (aLength != bLength) return false;
    for (size_t i = 0; i < aLength; ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

constexpr uint64_t kLows = 0x0001000100010001u;
constexpr uint64_t kHighs = 0x8000800080008000u;

// Four units at once: nonzero exactly when one of them is 0.
uint64_t ZeroUnits(uint64_t word) { return (word - kLows) & ~word & kHighs; }

// On a little-endian machine the lowest bit that ZeroUnits sets is the high
// bit of the first zero unit in memory (a borrow only reaches the units
// after it); elsewhere the caller looks through the four one by one.
constexpr bool kFlagsInOrder = std::endian::native == std::endian::little;
size_t FirstFlagged(uint64_t flags) { return static_cast<size_t>(std::countr_zero(flags) / 16); }

// The first NUL among count units from units, or null. Keys are short and a
// scan looks for the end of every one, so four units are tested at a time.
const char16_t* FindTerminator(const char16_t* units, size_t count) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint64_t word = 0;
        std::memcpy(&word, units + i, sizeof word);
        if (const uint64_t flags = ZeroUnits(word); flags != 0) {
            if constexpr (kFlagsInOrder) return units + i + FirstFlagged(flags);
            break;
        }
    }
    for (; i < count; ++i) {
        if (units[i] == u'\0') return units + i;
    }
    return nullptr;
}

// Where the first of count units from units lies that folds to folded (a
// unit the folding keeps as it is), or count. Four units are tested at a
// time: a lower-case ASCII letter is met in either case by setting the
// case bit, any other unit only as itself.
size_t FindFolded(const char16_t* units, size_t count, char16_t folded) {
    const uint64_t caseBits = folded >= u'a' && folded <= u'z' ? 0x0020002000200020u : 0;
    const uint64_t wanted = uint64_t {folded} * kLows;
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint64_t word = 0;
        std::memcpy(&word, units + i, sizeof word);
        const uint64_t difference = (word | caseBits) ^ wanted;
        if (const uint64_t flags = ZeroUnits(difference); flags != 0) {
            if constexpr (kFlagsInOrder) return i + FirstFlagged(flags);
            break;
        }
    }
    for (; i < count; ++i) {
        if (Fold(units[i]) == folded) return i;
    }
    return count;
}

// Where the first place lies among count units from units that holds run
// (folded units, at least one), or count.
size_t FindFoldedRun(const char16_t* units, size_t count, std::u16string_view run) {
    for (size_t at = 0; at < count; ++at) {
        at += FindFolded(units + at, count - at, run[0]);
        if (at + run.size() > count) return count;
        size_t matched = 1;
        while (matched < run.size() && Fold(units[at + matched]) == run[matched]) ++matched;
        if (matched == run.size()) return at;
    }
    return count;
}

// The longest run of literal units in a pattern (folded), which every key
// it matches holds; empty when the pattern has none.
std::u16string LiteralRun(const char16_t* pattern, size_t length) {
    std::u16string longest;
    for (size_t i = 0; i < length;) {
        size_t end = i;
        while (end < length && pattern[end] != kAnyRun && pattern[end] != kAnyOne) ++end;
        if (end - i > longest.size()) longest.assign(pattern + i, end - i);
        i = end + 1;
    }
    for (char16_t& unit : longest) unit = Fold(unit);
    return longest;
}

// What every key that a pattern matches has: at least as many units as the
// pattern has units that each match one, exactly as many when it has no
// '*'. A '?' right behind a '*' goes with it into the run of any length.
// Most keys of a scan fail this before any unit is compared.
class PatternLength {
public:
    PatternLength(const char16_t* pattern, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            if (pattern[i] == kAnyRun) {
                m_anyRun = true;
                while (i + 1 < length && (pattern[i + 1] == kAnyRun || pattern[i + 1] == kAnyOne)) ++i;
            } else {
                ++m_fixed;
            }
        }
    }
    bool Admits(size_t keyLength) const { return m_anyRun ? keyLength >= m_fixed : keyLength == m_fixed; }

private:
    size_t m_fixed = 0;
    bool m_anyRun = false;
};

// Where a scan starts: the entry after start in the scan's direction, with
// the two ends taken as they come. False when there is nothing to scan.
bool ScanStart(uint32_t start, int32_t direction, uint32_t entryCount, uint32_t* position) {
    const uint32_t last = entryCount - 1;
    if (direction == -1) {
        if (start == 0) return false;
        *position = start >= last ? last : start - 1;
    } else {
        if (start >= last && start != 0) return false;
        *position = start == 0 ? 0 : start + 1;
    }
    return true;
}

// The probe's one-edit variants as the edit patterns would match them, in
// one pass over the key: one extra character in place of a probe character
// ("??"), one substitution ("?"), one exchange of neighbours, one deletion.
// A '?' of the probe matches any character; the probe holds no '*'.
class EditMatcher {
public:
    explicit EditMatcher(const std::u16string& probe) : m_probe(probe) {}

    bool Matches(const char16_t* key, size_t keyLength) const {
        const size_t length = m_probe.size();
        if (keyLength == length + 1) return Widened(key);
        if (keyLength == length) return Substituted(key) || Exchanged(key);
        if (keyLength + 1 == length && length >= 2) return Shortened(key);
        return false;
    }

private:
    bool Same(char16_t keyUnit, char16_t probeUnit) const {
        return probeUnit == kAnyOne || Fold(keyUnit) == Fold(probeUnit);
    }

    // Units from the start of key that match the probe from position from.
    size_t Prefix(const char16_t* key, size_t keyLength) const {
        size_t n = 0;
        while (n < keyLength && n < m_probe.size() && Same(key[n], m_probe[n])) ++n;
        return n;
    }

    // Units from the end of key that match the end of the probe.
    size_t Suffix(const char16_t* key, size_t keyLength) const {
        size_t n = 0;
        while (n < keyLength && n < m_probe.size() &&
               Same(key[keyLength - 1 - n], m_probe[m_probe.size() - 1 - n])) {
            ++n;
        }
        return n;
    }

    // Probe character i became two characters: key[0, i) and key[i + 2, L + 1)
    // match probe[0, i) and probe[i + 1, L) for some i.
    bool Widened(const char16_t* key) const {
        const size_t length = m_probe.size();
        const size_t prefix = Prefix(key, length + 1);
        const size_t suffix = Suffix(key, length + 1);
        const size_t lowest = suffix >= length - 1 ? 0 : length - 1 - suffix;
        return lowest <= std::min(prefix, length - 1);
    }

    bool Substituted(const char16_t* key) const {
        size_t differences = 0;
        for (size_t i = 0; i < m_probe.size() && differences < 2; ++i) {
            if (!Same(key[i], m_probe[i])) ++differences;
        }
        return differences < 2;
    }

    bool Exchanged(const char16_t* key) const {
        const size_t length = m_probe.size();
        const size_t prefix = Prefix(key, length);
        const size_t suffix = Suffix(key, length);
        for (size_t i = 1; i < length; ++i) {
            if (prefix + 1 < i) break;                        // key[0, i - 1) must match
            if (suffix + i + 1 < length) continue;            // key[i + 1, L) must match
            if (Same(key[i - 1], m_probe[i]) && Same(key[i], m_probe[i - 1])) return true;
        }
        return false;
    }

    // Probe character i is missing: key[0, i) and key[i, L - 1) match
    // probe[0, i) and probe[i + 1, L) for some i.
    bool Shortened(const char16_t* key) const {
        const size_t length = m_probe.size();
        const size_t prefix = Prefix(key, length - 1);
        const size_t suffix = Suffix(key, length - 1);
        const size_t lowest = suffix >= length - 1 ? 0 : length - 1 - suffix;
        return lowest <= std::min(prefix, length - 1);
    }

    const std::u16string& m_probe;
};

// The edit patterns of a probe, in the order they are tried.
std::vector<std::u16string> EditPatterns(const std::u16string& probe) {
    std::vector<std::u16string> patterns;
    const size_t length = probe.size();
    for (size_t i = 0; i < length; ++i) patterns.push_back(probe.substr(0, i) + u"??" + probe.substr(i + 1));
    for (size_t i = 0; i < length; ++i) patterns.push_back(probe.substr(0, i) + u"?" + probe.substr(i + 1));
    for (size_t i = 1; i < length; ++i) {
        std::u16string exchanged = probe;
        std::swap(exchanged[i - 1], exchanged[i]);
        patterns.push_back(exchanged);
    }
    for (size_t i = 0; i < length; ++i) {
        std::u16string shortened = probe.substr(0, i) + probe.substr(i + 1);
        if (!shortened.empty()) patterns.push_back(shortened);
    }
    return patterns;
}

}  // namespace

// Reads keys by entry index, many at a time. Forwards it walks the key area
// from the first entry's record on, as the records lie in entry order, each
// naming its entry, and hands out the keys where they lie in its window;
// backwards it reads a batch of entry records and the key bytes they point
// to. A key the batch cannot vouch for is read alone with GetKey, so every
// key is the one GetKey gives. A key handed out stays valid until the next
// Read.
class KeyScanner {
public:
    KeyScanner(CSearchEngineGeneral& engine, int32_t direction) : m_engine(engine), m_direction(direction) {}

    // Forwards, a key in the walked window is handed out at once; the rest
    // of the work lies apart, so that this part is inlined into the scans.
    LexResult Read(uint32_t index, std::u16string_view* key) {
        if (m_loaded && m_direction > 0 && index - m_first < m_keys.size()) {
            const KeySpan& span = m_keys[index - m_first];
            *key = std::u16string_view(m_units.data() + span.start, span.length);
            return LEX_OK;
        }
        return ReadElsewhere(index, key);
    }

    // Whether the key last read may hold run (folded units, at least one):
    // false only when it surely does not. Forwards the walked window is
    // searched ahead for the run, a stretch of many keys at a time, so that
    // most keys without it are passed over without a look at their units.
    bool MayHold(std::u16string_view key, std::u16string_view run) {
        const std::less_equal<const char16_t*> notAfter;
        const char16_t* units = m_units.data();
        if (m_direction < 0 || !m_loaded || m_units.empty() || !notAfter(units, key.data()) ||
            !notAfter(key.data() + key.size(), units + m_units.size())) {
            return FindFoldedRun(key.data(), key.size(), run) < key.size();
        }
        const auto start = static_cast<size_t>(key.data() - units);
        if (!m_lookedOut || start < m_lookoutFrom || start > m_lookoutHit) {
            m_lookedOut = true;
            m_lookoutFrom = start;
            m_lookoutHit = start + FindFoldedRun(units + start, m_units.size() - start, run);
        }
        // A run holds no NUL, so one that starts in the key ends there too.
        return m_lookoutHit < start + key.size();
    }

private:
    LexResult ReadElsewhere(uint32_t index, std::u16string_view* key) {
        if (!m_loaded || index < m_first || index - m_first >= m_keys.size()) {
            m_loaded = m_direction > 0 ? LoadFollowing(index) : LoadPreceding(index);
        }
        if (m_loaded && (m_direction > 0 ? Walked(index, key) : Extract(index, key))) return LEX_OK;
        if (const LexResult result = m_engine.ReadKey(index, &m_single); result != LEX_OK) return result;
        *key = m_single;
        return LEX_OK;
    }

    static constexpr uint32_t kBatch = 256;
    static constexpr uint32_t kWalkBytes = 64 * 1024;
    static constexpr uint64_t kMostBytes = 1u << 20;

    // Where a key lies in the window: its first unit and its length.
    struct KeySpan {
        uint32_t start;
        uint32_t length;
    };

    uint64_t MostKeyBytes() const { return 2 * uint64_t {m_engine.m_header.maxKeyLength} + 2; }

    // The key records from index's on, as long as each names the entry that
    // follows the one before. The walk goes on where the last window ended
    // when it reached the window's end; otherwise it starts at the key the
    // entry's record names. The window starts at a key, and key records are
    // whole units long, so every key in it starts at a whole unit.
    bool LoadFollowing(uint32_t index) {
        const bool goesOn = m_walkGoesOn && index == m_walkIndex;
        m_walkGoesOn = false;
        const uint32_t offset = goesOn ? m_walkOffset : KeyOffsetOf(index);
        const DictionaryHeader& h = m_engine.m_header;
        if (offset >= h.keyAreaSize) return false;
        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(
            std::max<uint64_t>(kWalkBytes, MostKeyBytes() + kKeyRecordIndexSize), h.keyAreaSize - offset));
        const uint32_t units = length / 2;
        m_units.resize(units);
        if (units == 0 || m_engine.ReadLogical(h.keyAreaStart + offset, 2 * units,
                                               reinterpret_cast<uint8_t*>(m_units.data())) != LEX_OK) {
            return false;
        }
        UnitsFromLittleEndian();
        m_lookedOut = false;
        m_first = index;
        m_keys.clear();
        const uint64_t mostUnits = MostKeyBytes() / 2;
        constexpr uint32_t kIndexUnits = kKeyRecordIndexSize / 2;
        const char16_t* window = m_units.data();
        uint32_t at = 0;
        for (uint32_t expected = index; expected < h.entryCount; ++expected) {
            const uint32_t bound = static_cast<uint32_t>(std::min<uint64_t>(units - at, mostUnits));
            const char16_t* end = FindTerminator(window + at, bound);
            if (end == nullptr) break;
            const auto keyLength = static_cast<uint32_t>(end - (window + at));
            const uint32_t next = at + keyLength + 1 + kIndexUnits;
            if (next > units) break;
            const uint32_t named = uint32_t {end[1]} | (uint32_t {end[2]} << 16);
            if (named != expected) break;
            m_keys.push_back({at, keyLength});
            at = next;
        }
        // Only a walk that ran out of window, not of matching records, goes on.
        const uint32_t walked = static_cast<uint32_t>(m_keys.size());
        m_walkGoesOn = walked > 0 && index + walked < h.entryCount && at + 1 + kIndexUnits + mostUnits > units;
        m_walkIndex = index + walked;
        m_walkOffset = offset + 2 * at;
        return walked > 0;
    }

    // The key-area offset of an entry's key, or the area's size when it has none.
    uint32_t KeyOffsetOf(uint32_t index) const {
        EntryRecord record {};
        if (m_engine.ReadEntryRecord(index, &record) != LEX_OK) return m_engine.m_header.keyAreaSize;
        return record.keyOffset;
    }

    // The window's units as the machine holds them; on a little-endian
    // machine they are already.
    void UnitsFromLittleEndian() {
        if constexpr (std::endian::native != std::endian::little) {
            for (char16_t& unit : m_units) {
                const auto* bytes = reinterpret_cast<const uint8_t*>(&unit);
                unit = static_cast<char16_t>(ReadU16LE(bytes));
            }
        }
    }

    bool Walked(uint32_t index, std::u16string_view* key) const {
        const KeySpan& span = m_keys[index - m_first];
        *key = std::u16string_view(m_units.data() + span.start, span.length);
        return true;
    }

    bool LoadPreceding(uint32_t index) {
        const DictionaryHeader& h = m_engine.m_header;
        m_first = index >= kBatch - 1 ? index - (kBatch - 1) : 0;
        const uint32_t count = index - m_first + 1;
        if (uint64_t {kEntryRecordSize} * (uint64_t {m_first} + count) > h.entryTableSize) return false;
        m_records.resize(kEntryRecordSize * count);
        if (m_engine.ReadLogical(h.entryTableStart + kEntryRecordSize * m_first, kEntryRecordSize * count,
                                 m_records.data()) != LEX_OK) {
            return false;
        }
        m_keys.resize(count);
        uint32_t lowest = UINT32_MAX, highest = 0;
        for (uint32_t i = 0; i < count; ++i) {
            m_keys[i].start = ParseEntryRecord(m_records.data() + kEntryRecordSize * i).keyOffset;
            if (m_keys[i].start >= h.keyAreaSize) continue;  // left to GetKey
            lowest = std::min(lowest, m_keys[i].start);
            highest = std::max(highest, m_keys[i].start);
        }
        if (lowest == UINT32_MAX) return false;
        const uint64_t end = std::min<uint64_t>(uint64_t {highest} + MostKeyBytes(), h.keyAreaSize);
        if (end - lowest > kMostBytes) return false;
        m_bytesStart = lowest;
        m_bytes.resize(static_cast<size_t>(end - lowest));
        return m_engine.ReadLogical(h.keyAreaStart + lowest, static_cast<uint32_t>(end - lowest), m_bytes.data()) ==
               LEX_OK;
    }

    // The key at an entry's key-area offset, with GetKey's bound on where
    // its terminator must lie. Backwards the keys may lie anywhere.
    bool Extract(uint32_t index, std::u16string_view* key) {
        const DictionaryHeader& h = m_engine.m_header;
        const uint32_t offset = m_keys[index - m_first].start;
        if (offset >= h.keyAreaSize || offset < m_bytesStart) return false;
        const uint64_t limit = std::min<uint64_t>(MostKeyBytes(), h.keyAreaSize - offset);
        const uint64_t available = m_bytes.size() - (offset - m_bytesStart);
        const uint8_t* bytes = m_bytes.data() + (offset - m_bytesStart);
        m_single.clear();
        for (uint64_t at = 0; at + 2 <= limit && at + 2 <= available; at += 2) {
            const uint16_t unit = ReadU16LE(bytes + at);
            if (unit == 0) {
                *key = m_single;
                return true;
            }
            m_single.push_back(static_cast<char16_t>(unit));
        }
        return false;
    }

    CSearchEngineGeneral& m_engine;
    int32_t m_direction;
    bool m_loaded = false;
    // Forwards: where the next window goes on, when it does.
    bool m_walkGoesOn = false;
    uint32_t m_walkIndex = 0;
    uint32_t m_walkOffset = 0;
    uint32_t m_first = 0;
    // Forwards: where in the window the last look for a run began, and the
    // first place found from there that holds it (the window's size when
    // none was).
    bool m_lookedOut = false;
    size_t m_lookoutFrom = 0;
    size_t m_lookoutHit = 0;
    // Forwards: the window of the key area and each entry's key in it from
    // m_first on. Backwards: each entry's key-area offset in start.
    std::vector<char16_t> m_units;
    std::vector<KeySpan> m_keys;
    std::vector<uint8_t> m_records;
    uint32_t m_bytesStart = 0;
    std::vector<uint8_t> m_bytes;
    std::u16string m_single;  // a key read alone, or copied out backwards
};

bool CSearchEngineGeneral::WildcardMatch(const char16_t* key, size_t keyLength, const char16_t* pattern,
                                         size_t patternLength) {
    size_t k = 0;
    size_t p = 0;
    while (p < patternLength) {
        if (pattern[p] == kAnyRun) {
            while (p < patternLength && (pattern[p] == kAnyRun || pattern[p] == kAnyOne)) ++p;
            if (p == patternLength) return true;
            // pattern[p] is a literal: only where the key has it can the rest match.
            // A lower-case ASCII letter is met in either case by setting the
            // case bit; any other unit folds only from itself.
            const char16_t next = Fold(pattern[p]);
            const char16_t caseBit = next >= u'a' && next <= u'z' ? 0x20 : 0;
            for (; k < keyLength; ++k) {
                if ((key[k] | caseBit) != next) continue;
                if (WildcardMatch(key + k, keyLength - k, pattern + p, patternLength - p)) return true;
            }
            return false;
        }
        if (k == keyLength) return false;
        if (pattern[p] != kAnyOne && Fold(pattern[p]) != Fold(key[k])) return false;
        ++k;
        ++p;
    }
    return k == keyLength;
}

LexResult CSearchEngineGeneral::ReadKey(uint32_t index, std::u16string* key) {
    uint32_t size = 2 * m_header.maxKeyLength + 2;
    key->assign(m_header.maxKeyLength + 1, u'\0');
    if (const LexResult result = GetKey(index, key->data(), &size); result != LEX_OK) return result;
    key->resize(size / 2 - 1);
    return LEX_OK;
}

LexResult CSearchEngineGeneral::VisitKeys(uint32_t first,
                                          const std::function<bool(uint32_t, std::u16string_view)>& visit) {
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    LexResult firstFailure = LEX_OK;
    KeyScanner scanner(*this, 1);
    std::u16string_view key;
    for (uint32_t i = first; i < m_header.entryCount; ++i) {
        if (const LexResult result = scanner.Read(i, &key); result != LEX_OK) {
            if (firstFailure == LEX_OK) firstFailure = result;
            continue;
        }
        if (!visit(i, key)) break;
    }
    return firstFailure;
}

LexResult CSearchEngineGeneral::FindWildcard(const char16_t* pattern, uint32_t start, int32_t direction,
                                             int32_t* count, uint32_t* indexes) {
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    if (*count == 0) return LEX_OK;
    if (*count < 0 || pattern == nullptr) return LEX_E_INVALIDARG;
    if (direction != -1 && direction != 1) return LEX_E_INVALIDARG;
    if (m_header.entryCount == 0) {
        *count = 0;
        return LEX_OK;
    }
    uint32_t position = 0;
    if (!ScanStart(start, direction, m_header.entryCount, &position)) {
        *count = 0;
        return LEX_OK;
    }
    const size_t patternLength = std::char_traits<char16_t>::length(pattern);
    if (patternLength == 0) return GetNeighbours(position, 1, count, indexes);

    // The literal prefix before the first wildcard narrows the scan.
    const size_t wildcard = std::u16string_view(pattern, patternLength).find_first_of(u"*?");
    uint32_t low = 0;
    if (wildcard != std::u16string_view::npos && wildcard > 0) {
        // Room for an IP dictionary's rewrite of the prefix to a range start.
        std::u16string prefix(pattern, wildcard);
        prefix.resize(std::max<size_t>(wildcard, 11) + 1, u'\0');
        uint32_t found = 0, match = 0;
        if (Find(prefix.data(), &found, &match) == LEX_OK) low = found;
    }

    const PatternLength admitted(pattern, patternLength);
    const std::u16string required = LiteralRun(pattern, patternLength);
    const auto capacity = static_cast<uint32_t>(*count);
    uint32_t found = 0;
    KeyScanner scanner(*this, direction);
    std::u16string_view key;
    const uint32_t last = m_header.entryCount - 1;
    const bool forwards = direction == 1;
    uint32_t i = forwards ? std::max(low, position) : position;
    while (forwards ? i <= last : i >= low && i <= position) {
        if (scanner.Read(i, &key) != LEX_OK) break;
        if (admitted.Admits(key.size()) && (required.empty() || scanner.MayHold(key, required)) &&
            WildcardMatch(key.data(), key.size(), pattern, patternLength)) {
            indexes[found++] = i;
            if (found == capacity) break;
        }
        // Keys are sorted: once a key no longer carries the literal part,
        // none further on does.
        if (wildcard != 0) {
            const size_t literal = wildcard == std::u16string_view::npos ? patternLength : wildcard;
            const size_t compared = wildcard == std::u16string_view::npos ? key.size() : std::min(key.size(), literal);
            if (!SameFolded(key.data(), compared, pattern, literal)) break;
        }
        if (forwards ? i == last : i == 0) break;
        forwards ? ++i : --i;
    }
    if (!forwards) std::reverse(indexes, indexes + found);
    *count = static_cast<int32_t>(found);
    return LEX_OK;
}

LexResult CSearchEngineGeneral::ListEqualKeys(const char16_t* probe, int32_t* count, uint32_t* indexes) {
    std::u16string buffer(probe);
    uint32_t found = 0, match = 0;
    if (Find(buffer.data(), &found, &match) != LEX_OK || match == MatchNearest) {
        *count = 0;
        return LEX_OK;
    }
    indexes[0] = found;
    int32_t listed = 1;
    const size_t probeLength = std::char_traits<char16_t>::length(probe);
    std::u16string key;
    auto equal = [&](uint32_t index) {
        return ReadKey(index, &key) == LEX_OK && SameFolded(key.data(), key.size(), probe, probeLength);
    };
    for (uint32_t i = found; i > 0 && listed < *count && equal(i - 1); --i) indexes[listed++] = i - 1;
    for (uint32_t i = found + 1; i < m_header.entryCount && listed < *count && equal(i); ++i) {
        indexes[listed++] = i;
    }
    *count = listed;
    return LEX_OK;
}

LexResult CSearchEngineGeneral::FindSimilar(const char16_t* probe, uint32_t start, int32_t direction,
                                            int32_t* count, uint32_t* indexes) {
    if (m_isOpen == 0) return LEX_E_INVALIDFILE;
    if (m_header.IsIpDictionary()) return LEX_E_NOTSUPPORTED;
    if (*count == 0) return LEX_OK;
    if (*count < 0 || probe == nullptr) return LEX_E_INVALIDARG;

    int32_t equalCount = *count;
    if (ListEqualKeys(probe, &equalCount, indexes) == LEX_OK && equalCount > 0) {
        *count = equalCount;
        return LEX_OK;
    }
    if (direction != -1 && direction != 1) return LEX_E_INVALIDARG;
    uint32_t position = 0;
    const std::u16string text(probe);
    if (m_header.entryCount == 0 || !ScanStart(start, direction, m_header.entryCount, &position) ||
        text.empty() || text.size() > uint64_t {m_header.maxKeyLength} + 1) {
        *count = 0;
        return LEX_OK;
    }

    // A probe with '*' makes patterns of any length: those are matched one
    // by one; otherwise every pattern has a fixed length and one pass decides.
    const bool literal = text.find(kAnyRun) == std::u16string::npos;
    const EditMatcher matcher(text);
    const std::vector<std::u16string> patterns = literal ? std::vector<std::u16string> {} : EditPatterns(text);
    auto similar = [&](std::u16string_view key) {
        if (literal) return matcher.Matches(key.data(), key.size());
        return std::any_of(patterns.begin(), patterns.end(), [&](const std::u16string& pattern) {
            return WildcardMatch(key.data(), key.size(), pattern.data(), pattern.size());
        });
    };

    const auto capacity = static_cast<uint32_t>(*count);
    uint32_t found = 0;
    KeyScanner scanner(*this, direction);
    std::u16string_view key;
    for (uint32_t i = position;; direction == 1 ? ++i : --i) {
        if (scanner.Read(i, &key) != LEX_OK) break;
        if (similar(key)) {
            indexes[found++] = i;
            if (found == capacity) break;
        }
        if (direction == 1 ? i + 1 >= m_header.entryCount : i == 0) break;
    }
    if (direction == -1) std::reverse(indexes, indexes + found);
    *count = static_cast<int32_t>(found);
    return LEX_OK;
}

}  // namespace lexstore
