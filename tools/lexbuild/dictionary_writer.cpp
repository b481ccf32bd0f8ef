#include "dictionary_writer.h"

#include "byte_order.h"
#include "compressor.h"
#include "crc.h"
#include "dictionary_format.h"
#include "string_compare.h"
#include "utf.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <string_view>

namespace lexbuild {
namespace {

using lexstore::WriteU16LE;
using lexstore::WriteU32LE;

constexpr uint64_t kMaxFileSize = std::numeric_limits<uint32_t>::max();
// Enough of a long key to find it by in its source.
constexpr size_t kKeyShownInMessages = 60;

// The folding collation orders keys as sequences of folded code units; the
// index tree branches on those.
char16_t FoldedUnitAt(const std::u16string& key, size_t depth) {
    return depth < key.size() ? lexstore::CrtFoldCase(key[depth]) : u'\0';
}

std::string Quoted(const std::u16string& key) {
    return "\"" + lexstore::tools::Utf16ToUtf8(key) + "\"";
}

void Report(const BuildOptions& options, const char* phase, uint64_t done, uint64_t total) {
    if (options.progress) options.progress(phase, done, total);
}

// The entries' indices in key order, after checking the keys.
bool SortAndCheckKeys(const EntrySource& source, const BuildOptions& options,
                      std::vector<uint32_t>* order, std::string* error) {
    const size_t count = source.Count();
    if (count == 0) {
        *error = "no entries to compile";
        return false;
    }
    if (count > 0x1FFFFFFF) {
        *error = "too many entries";
        return false;
    }
    const uint32_t limit = options.maxKeyLength == 0 ? kLongestKeyAllowed : options.maxKeyLength;
    for (size_t i = 0; i < count; ++i) {
        const std::u16string& key = source.Key(i);
        std::string what;
        if (key.size() > limit) {
            what = "key too long (" + std::to_string(key.size()) + " units, at most " + std::to_string(limit) +
                   (options.maxKeyLength == 0 ? ", the most a dictionary holds and --max-key-length allows)"
                                              : " by --max-key-length)") +
                   ": " + Quoted(key.substr(0, kKeyShownInMessages)) +
                   (key.size() > kKeyShownInMessages ? "..." : "");
        } else if (key.find(u'\0') != std::u16string::npos) {
            what = "key holds a NUL character: " + Quoted(key);
        } else {
            continue;
        }
        const std::string origin = source.Origin(i);
        *error = origin.empty() ? what : origin + ": " + what;
        return false;
    }
    lexstore::CStringCompareCRT folding, exact;
    folding.SetFlags(lexstore::kFlagsStringSortIgnoreCase);
    exact.SetFlags(lexstore::kFlagsStringSort);
    Report(options, "sorting", 0, count);
    order->resize(count);
    for (size_t i = 0; i < count; ++i) (*order)[i] = static_cast<uint32_t>(i);
    // Keys equal up to case stay together; among them the exact order
    // decides, so the file is the same whatever order the input had.
    std::sort(order->begin(), order->end(), [&](uint32_t a, uint32_t b) {
        const std::u16string& left = source.Key(a);
        const std::u16string& right = source.Key(b);
        const int32_t folded = folding.Compare(left.c_str(), right.c_str());
        return folded != 0 ? folded < 0 : exact.Compare(left.c_str(), right.c_str()) < 0;
    });
    Report(options, "sorting", count, count);
    for (size_t i = 1; i < count; ++i) {
        if (source.Key((*order)[i]) == source.Key((*order)[i - 1])) {
            const std::string origin = source.Origin(std::max((*order)[i], (*order)[i - 1]));
            *error = (origin.empty() ? "" : origin + ": ") + "duplicate key: " + Quoted(source.Key((*order)[i]));
            return false;
        }
    }
    return true;
}

// Builds the index tree over the sorted keys. Each node covers a run of keys
// sharing a folded prefix; a run small enough becomes a leaf whose bucket is
// that run of key records. Children arrays are laid out breadth first, so
// the upper levels every lookup passes through share a few blocks.
class TreeBuilder {
public:
    TreeBuilder(const EntrySource& source, const std::vector<uint32_t>& order,
                const std::vector<uint32_t>& keyOffsets, uint32_t bucketSize)
        : m_source(source), m_order(order), m_keyOffsets(keyOffsets), m_bucketSize(bucketSize) {}

    bool Build(std::vector<uint8_t>* tree, std::string* error) {
        m_nodes.assign(1, lexstore::TreeNode {0, 0, 0});
        // The root always branches: lookups read its children first.
        std::deque<Pending> pending = {{0, 0, m_order.size(), 0}};
        while (!pending.empty()) {
            const Pending next = pending.front();
            pending.pop_front();
            if (!Branch(next, &pending, error)) return false;
        }
        tree->assign(m_nodes.size() * lexstore::kTreeNodeSize, 0);
        for (size_t i = 0; i < m_nodes.size(); ++i) {
            lexstore::WriteTreeNode(m_nodes[i], tree->data() + i * lexstore::kTreeNodeSize);
        }
        return true;
    }

private:
    // A node still to branch, over the keys [begin, end) that share its
    // prefix of length depth.
    struct Pending {
        size_t node, begin, end, depth;
    };

    bool Branch(const Pending& at, std::deque<Pending>* pending, std::string* error) {
        struct Group {
            char16_t unit;
            size_t begin, end;
        };
        std::vector<Group> groups;
        for (size_t i = at.begin; i < at.end; ++i) {
            const char16_t unit = FoldedUnitAt(m_source.Key(m_order[i]), at.depth);
            if (groups.empty() || groups.back().unit != unit) groups.push_back({unit, i, i});
            groups.back().end = i + 1;
        }
        if (groups.size() > 0xFFFF) {
            *error = "too many different characters after one prefix for the index tree";
            return false;
        }
        const size_t first = m_nodes.size();
        m_nodes[at.node].count = static_cast<uint16_t>(groups.size());
        m_nodes[at.node].link = static_cast<uint32_t>(first * lexstore::kTreeNodeSize);
        m_nodes.resize(first + groups.size());
        for (size_t g = 0; g < groups.size(); ++g) {
            const Group& group = groups[g];
            m_nodes[first + g].character = group.unit;
            // Keys that end here are all equal up to case: they form one
            // bucket, however many they are.
            if (group.unit == u'\0' || group.end - group.begin <= m_bucketSize) {
                if (!MakeLeaf(first + g, group.begin, group.end, error)) return false;
            } else {
                pending->push_back({first + g, group.begin, group.end, at.depth + 1});
            }
        }
        return true;
    }

    bool MakeLeaf(size_t node, size_t begin, size_t end, std::string* error) {
        if (end - begin > 0xFFFF) {
            *error = "more than 65535 keys differ only in letter case";
            return false;
        }
        m_nodes[node].count = static_cast<uint16_t>(end - begin);
        m_nodes[node].link = lexstore::kLeafBit | m_keyOffsets[begin];
        return true;
    }

    const EntrySource& m_source;
    const std::vector<uint32_t>& m_order;
    const std::vector<uint32_t>& m_keyOffsets;
    uint32_t m_bucketSize;
    std::vector<lexstore::TreeNode> m_nodes;
};

// The image's areas before the data, which are small, and the plan of the
// data area, whose records are produced again from the source when the
// image is stored.
struct Layout {
    std::vector<uint8_t> tree, entryTable, keys;
    std::vector<uint32_t> records;  // the entry each data record holds, in data order
    uint64_t dataSize = 0;
    uint32_t maxKeyLength = 0;
    uint32_t maxEntrySize = 0;
};

// Entries with the same content and tag share one data record: dictd
// databases name one definition from many headwords. Records are matched
// by hash and then compared in full with the content of the entry that
// wrote them, asked of the source again.
class DataRecordPool {
public:
    // At most one record per entry, so the tables are sized once and never
    // hold two copies of themselves while growing. The hash table is open
    // (a slot holds a record's number + 1, 0 when free) and at most half
    // full: a few bytes a record where a node-based map took dozens.
    DataRecordPool(const EntrySource& source, Layout* layout)
        : m_source(source), m_layout(*layout), m_slots(std::bit_ceil(2 * source.Count() + 1), 0) {
        m_records.reserve(source.Count());
    }

    // The data-area offset of a record holding this entry's content and
    // tag, planned now unless an earlier entry planned the same one.
    uint64_t Place(uint32_t entry, const std::vector<uint8_t>& content) {
        const uint32_t tag = m_source.Tag(entry);
        const std::string_view bytes(reinterpret_cast<const char*>(content.data()), content.size());
        const size_t hash = std::hash<std::string_view> {}(bytes) ^ tag;
        const size_t mask = m_slots.size() - 1;
        size_t slot = hash & mask;
        for (; m_slots[slot] != 0; slot = (slot + 1) & mask) {
            const Record& record = m_records[m_slots[slot] - 1];
            if (record.hash != hash || record.size != content.size() || m_source.Tag(record.entry) != tag) continue;
            m_source.Content(record.entry, &m_scratch);
            if (m_scratch == content) return record.offset;
        }
        const uint64_t offset = m_layout.dataSize;
        m_records.push_back({entry, static_cast<uint32_t>(content.size()), offset, hash});
        m_slots[slot] = static_cast<uint32_t>(m_records.size());
        m_layout.records.push_back(entry);
        m_layout.dataSize += lexstore::kDataHeadSize + content.size();
        m_lastIsEmpty = content.empty();
        return offset;
    }

    // Whether the record planned last holds no content.
    bool LastIsEmpty() const { return m_lastIsEmpty; }

private:
    struct Record {
        uint32_t entry;
        uint32_t size;  // a content fits the 32-bit length of its data record
        uint64_t offset;
        size_t hash;
    };

    const EntrySource& m_source;
    Layout& m_layout;
    std::vector<Record> m_records;
    std::vector<uint32_t> m_slots;
    std::vector<uint8_t> m_scratch;
    bool m_lastIsEmpty = false;
};

bool LayOut(const EntrySource& source, const std::vector<uint32_t>& order,
            const BuildOptions& options, Layout* layout, std::string* error) {
    std::vector<uint32_t> keyOffsets(order.size());
    layout->entryTable.assign(order.size() * lexstore::kEntryRecordSize, 0);
    DataRecordPool pool(source, layout);
    std::vector<uint8_t> content;
    size_t keyBytes = 0;
    for (const uint32_t entry : order) keyBytes += 2 * (source.Key(entry).size() + 1) + lexstore::kKeyRecordIndexSize;
    layout->keys.reserve(keyBytes);
    layout->records.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const std::u16string& key = source.Key(order[i]);
        if (layout->keys.size() + layout->dataSize > kMaxFileSize) {
            *error = "the dictionary is too large for the file format (4 GiB)";
            return false;
        }
        if ((i & 1023) == 0 || i + 1 == order.size()) Report(options, "laying out", i + 1, order.size());
        source.Content(order[i], &content);
        keyOffsets[i] = static_cast<uint32_t>(layout->keys.size());
        const auto dataOffset = static_cast<uint32_t>(pool.Place(order[i], content));
        lexstore::WriteEntryRecord({keyOffsets[i], dataOffset},
                                   layout->entryTable.data() + i * lexstore::kEntryRecordSize);

        const size_t keyAt = layout->keys.size();
        layout->keys.resize(keyAt + 2 * (key.size() + 1) + lexstore::kKeyRecordIndexSize, 0);
        for (size_t u = 0; u < key.size(); ++u) {
            WriteU16LE(layout->keys.data() + keyAt + 2 * u, key[u]);
        }
        WriteU32LE(layout->keys.data() + keyAt + 2 * (key.size() + 1), static_cast<uint32_t>(i));

        layout->maxKeyLength = std::max(layout->maxKeyLength, static_cast<uint32_t>(key.size()));
        layout->maxEntrySize = std::max(layout->maxEntrySize, static_cast<uint32_t>(content.size()));
    }
    // Readers refuse a data record whose head reaches the end of the data
    // area, which an empty record written last would do: one byte of
    // padding keeps it readable.
    if (pool.LastIsEmpty()) ++layout->dataSize;
    // Leaf links keep their top bit for the leaf mark.
    if (layout->keys.size() >= lexstore::kLeafBit) {
        *error = "the key area is too large for the index tree (2 GiB)";
        return false;
    }
    return TreeBuilder(source, order, keyOffsets, options.bucketSize).Build(&layout->tree, error);
}

// Cuts the logical image into blocks as it is produced and stores each with
// the codec, so that the image is never held whole; the block-size table,
// which precedes the blocks, is written over its placeholder at the end.
class BlockWriter {
public:
    BlockWriter(const BuildOptions& options, uint64_t imageSize, ByteSink* sink)
        : m_options(options),
          m_sink(*sink),
          m_codec(lexstore::MakeCompressor(options.codec)),
          m_count((imageSize + options.blockSize - 1) / options.blockSize),
          m_table(static_cast<size_t>(4 * m_count)),
          m_packed(compressBound(options.blockSize)) {
        m_block.reserve(options.blockSize);
    }

    // Appends the placeholder of the table; the blocks follow it.
    bool Start() {
        m_tableAt = m_sink.Size();
        return m_sink.Append(m_table.data(), m_table.size());
    }

    bool Add(const uint8_t* bytes, size_t size, std::string* error) {
        while (size > 0) {
            const size_t take = std::min<size_t>(size, m_options.blockSize - m_block.size());
            m_block.insert(m_block.end(), bytes, bytes + take);
            bytes += take;
            size -= take;
            if (m_block.size() == m_options.blockSize && !Store(error)) return false;
        }
        return true;
    }

    bool Add(const std::vector<uint8_t>& bytes, std::string* error) { return Add(bytes.data(), bytes.size(), error); }

    // Stores the last, partial block and writes the table; returns the
    // bytes of table and blocks together.
    bool Finish(uint64_t* storedSize, std::string* error) {
        if (!m_block.empty() && !Store(error)) return false;
        if (m_stored != m_count) {
            *error = "the image came out " + std::to_string(m_stored) + " blocks long instead of " +
                     std::to_string(m_count);
            return false;
        }
        if (!m_sink.Overwrite(m_tableAt, m_table.data(), m_table.size())) return Unwritable(error);
        *storedSize = m_sink.Size() - m_tableAt;
        return true;
    }

private:
    bool Store(std::string* error) {
        if (m_stored == m_count) {
            *error = "the image is longer than its areas";
            return false;
        }
        auto capacity = static_cast<uint32_t>(m_packed.size());
        if (m_codec->Compress(m_block.data(), static_cast<uint32_t>(m_block.size()), m_packed.data(),
                              &capacity) == 0) {
            *error = "block " + std::to_string(m_stored) + " could not be compressed";
            return false;
        }
        WriteU32LE(m_table.data() + 4 * m_stored, capacity);
        if (!m_sink.Append(m_packed.data(), capacity)) return Unwritable(error);
        ++m_stored;
        if ((m_stored & 63) == 1 || m_stored == m_count) Report(m_options, "compressing", m_stored, m_count);
        m_block.clear();
        return true;
    }

    bool Unwritable(std::string* error) const {
        *error = m_sink.WriteFailure();
        return false;
    }

    const BuildOptions& m_options;
    ByteSink& m_sink;
    std::unique_ptr<lexstore::CCompressor> m_codec;
    uint64_t m_count;
    uint64_t m_stored = 0;
    uint64_t m_tableAt = 0;
    std::vector<uint8_t> m_table;
    std::vector<uint8_t> m_block;
    std::vector<uint8_t> m_packed;
};

bool CheckOptions(const BuildOptions& options, std::string* error) {
    if (options.codec != lexstore::kCodecStored && options.codec != lexstore::kCodecZlib) {
        *error = "the codec must be 0 (stored) or 1 (zlib)";
    } else if (options.blockSize == 0 || options.blockSize > (64u << 20)) {
        *error = "the block size must be between 1 and 64 MiB";
    } else if (options.bucketSize == 0 || options.bucketSize > 0xFFFF) {
        *error = "the bucket size must be between 1 and 65535";
    } else if (options.maxKeyLength > kLongestKeyAllowed) {
        *error = "the longest key allowed must be at most " + std::to_string(kLongestKeyAllowed) + " units";
    } else if (options.userData.size() > (1u << 30)) {
        *error = "the user data must stay under 1 GiB";
    } else {
        return true;
    }
    return false;
}

// Writes header, user data and stored image; rangeBlock is appended for IP
// dictionaries. The data records are asked of the source as they are stored.
bool WriteFile(const EntrySource& source, const Layout& layout, uint32_t entryCount,
               const BuildOptions& options, const std::vector<uint8_t>& rangeBlock, ByteSink* sink,
               std::string* error) {
    lexstore::DictionaryHeader header {};
    std::memcpy(header.magic, lexstore::kDictionaryMagic, sizeof header.magic);
    const bool ip = !rangeBlock.empty();
    header.version = ip ? lexstore::kVersionIp : lexstore::kVersionPlain;
    header.subVersion = ip ? lexstore::kSubVersionIp : lexstore::kSubVersionPlain;
    header.dictionaryId = options.dictionaryId;
    header.codec = options.codec;
    header.blockSize = options.blockSize;
    header.collationMode = options.collationMode;
    header.extra = options.extra;
    header.localeId = options.localeId;
    header.entryCount = entryCount;
    header.minScanRecords = options.minScanRecords;
    header.maxKeyLength = layout.maxKeyLength;
    header.maxEntrySize = layout.maxEntrySize;
    header.headerSize = lexstore::kHeaderSize;
    header.userDataOffset = lexstore::kHeaderSize;
    header.userDataSize = static_cast<uint32_t>(options.userData.size());

    const uint64_t base = header.ImageBase();
    const uint64_t imageSize =
        layout.tree.size() + layout.entryTable.size() + layout.keys.size() + layout.dataSize;
    if (base + imageSize > kMaxFileSize) {
        *error = "the dictionary is too large for the file format (4 GiB)";
        return false;
    }
    header.treeStart = static_cast<uint32_t>(base);
    header.treeSize = static_cast<uint32_t>(layout.tree.size());
    header.entryTableStart = header.treeStart + header.treeSize;
    header.entryTableSize = static_cast<uint32_t>(layout.entryTable.size());
    header.keyAreaStart = header.entryTableStart + header.entryTableSize;
    header.keyAreaSize = static_cast<uint32_t>(layout.keys.size());
    header.dataAreaStart = header.keyAreaStart + header.keyAreaSize;
    header.dataAreaSize = static_cast<uint32_t>(layout.dataSize);
    header.logicalEnd = static_cast<uint32_t>(base + imageSize);

    std::vector<uint8_t> head(lexstore::kHeaderSize, 0);
    head.insert(head.end(), options.userData.begin(), options.userData.end());
    BlockWriter blocks(options, imageSize, sink);
    if (!sink->Append(head.data(), head.size()) || !blocks.Start()) {
        *error = sink->WriteFailure();
        return false;
    }
    for (const std::vector<uint8_t>* area : {&layout.tree, &layout.entryTable, &layout.keys}) {
        if (!blocks.Add(*area, error)) return false;
    }
    std::vector<uint8_t> record;
    uint64_t written = 0;
    for (const uint32_t entry : layout.records) {
        source.Content(entry, &record);
        uint8_t recordHead[lexstore::kDataHeadSize];
        WriteU32LE(recordHead, static_cast<uint32_t>(record.size()));
        WriteU32LE(recordHead + 4, source.Tag(entry));
        if (!blocks.Add(recordHead, sizeof recordHead, error) || !blocks.Add(record, error)) return false;
        written += sizeof recordHead + record.size();
    }
    const uint8_t padding = 0;
    if (written < layout.dataSize && !blocks.Add(&padding, 1, error)) return false;
    uint64_t storedSize = 0;
    if (!blocks.Finish(&storedSize, error)) return false;

    const uint64_t mainSize = base + storedSize;
    if (mainSize + rangeBlock.size() > kMaxFileSize) {
        *error = "the dictionary is too large for the file format (4 GiB)";
        return false;
    }
    header.mainSize = static_cast<uint32_t>(mainSize);
    lexstore::WriteHeader(header, head.data());
    if (options.checksum) {
        header.checksum = lexstore::Crc16Arc(head.data() + lexstore::kChecksumStart,
                                             head.size() - lexstore::kChecksumStart);
        lexstore::WriteHeader(header, head.data());
    }
    if (!sink->Overwrite(0, head.data(), lexstore::kHeaderSize) ||
        !sink->Append(rangeBlock.data(), rangeBlock.size())) {
        *error = sink->WriteFailure();
        return false;
    }
    return true;
}

bool Compile(const EntrySource& source, const BuildOptions& options,
             const std::vector<uint8_t>& rangeBlock, ByteSink* sink, std::string* error) {
    std::vector<uint32_t> order;
    if (!CheckOptions(options, error) || !SortAndCheckKeys(source, options, &order, error)) return false;
    Layout layout;
    if (!LayOut(source, order, options, &layout, error)) return false;
    order = {};
    return WriteFile(source, layout, static_cast<uint32_t>(source.Count()), options, rangeBlock, sink, error);
}

}  // namespace

bool BuildDictionary(const EntrySource& source, const BuildOptions& options, ByteSink* sink,
                     std::string* error) {
    return Compile(source, options, {}, sink, error);
}

bool BuildDictionary(const std::vector<SourceEntry>& entries, const BuildOptions& options,
                     std::vector<uint8_t>* file, std::string* error) {
    MemorySink sink(file);
    return BuildDictionary(EntryList(entries), options, &sink, error);
}

std::u16string IpEntryText(const std::u16string& placeholder, const std::u16string& text) {
    return u"<\u5355\u8BCD><![CDATA[" + placeholder + u"]]></\u5355\u8BCD>" +
           u"<\u5355\u8BCD\u539F\u578B><![CDATA[" + placeholder + u"]]></\u5355\u8BCD\u539F\u578B>" +
           text;
}

bool BuildIpDictionary(const std::vector<IpRange>& ranges, const BuildOptions& options,
                       ByteSink* sink, std::string* error) {
    if (!CheckOptions(options, error)) return false;
    if (ranges.empty()) {
        *error = "no ranges to compile";
        return false;
    }
    std::vector<uint32_t> starts;
    std::vector<SourceEntry> entries;
    for (const IpRange& range : ranges) starts.push_back(range.start);
    std::sort(starts.begin(), starts.end());
    if (std::adjacent_find(starts.begin(), starts.end()) != starts.end()) {
        *error = "two ranges start at the same address";
        return false;
    }
    for (const IpRange& range : ranges) {
        SourceEntry entry;
        const std::string decimal = std::to_string(range.start);
        entry.key.assign(decimal.begin(), decimal.end());
        // The text keeps its terminator: the engine patches it in place
        // and needs to know where it ends.
        const std::u16string text = IpEntryText(entry.key, range.text) + u'\0';
        for (char16_t unit : text) {
            entry.content.push_back(static_cast<uint8_t>(unit));
            entry.content.push_back(static_cast<uint8_t>(unit >> 8));
        }
        entries.push_back(std::move(entry));
    }

    const uint64_t blockSize = lexstore::RangeBlockSize(starts.size());
    std::vector<uint8_t> rangeBlock(static_cast<size_t>(blockSize), 0);
    WriteU32LE(rangeBlock.data(), static_cast<uint32_t>(blockSize));
    std::memcpy(rangeBlock.data() + 4, lexstore::kRangeBlockMarker, sizeof lexstore::kRangeBlockMarker);
    WriteU32LE(rangeBlock.data() + lexstore::kRangeCountOffset, static_cast<uint32_t>(starts.size()));
    for (size_t k = 0; k < starts.size(); ++k) {
        WriteU32LE(rangeBlock.data() + lexstore::kRangeStartsOffset + 4 * k, starts[k]);
    }
    WriteU32LE(rangeBlock.data() + blockSize - 4,
               lexstore::Crc32(rangeBlock.data(), static_cast<size_t>(blockSize - 4)));
    return Compile(EntryList(entries), options, rangeBlock, sink, error);
}

bool BuildIpDictionary(const std::vector<IpRange>& ranges, const BuildOptions& options,
                       std::vector<uint8_t>* file, std::string* error) {
    MemorySink sink(file);
    return BuildIpDictionary(ranges, options, &sink, error);
}

}  // namespace lexbuild
