#include "dictionary_writer.h"

#include "byte_order.h"
#include "compressor.h"
#include "crc.h"
#include "dictionary_format.h"
#include "index_tree.h"
#include "string_compare.h"
#include "utf.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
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

uint64_t RoundUp(uint64_t offset, uint32_t blockSize) { return (offset + blockSize - 1) / blockSize * blockSize; }

// A data record's place: the entry whose content and tag it holds, and its
// data-area offset.
struct PlannedRecord {
    uint32_t entry;
    uint64_t offset;
};

// The image's areas before the data, which are small, and the plan of the
// data area, whose records are produced again from the source when the
// image is stored. The areas follow one another in the order key area,
// tree, entry table, data area, at the offsets given from the image's
// start: with the key area first, the tree is shaped on the block grid
// of the keys.
struct Layout {
    std::vector<uint8_t> keys, tree, entryTable;
    uint64_t treeAt = 0, tableAt = 0, dataAt = 0;
    std::vector<PlannedRecord> records;  // in data order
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
    // The data area begins at layout->dataAt in an image cut into blocks of
    // blockSize bytes. At most one record per entry, so the tables are sized
    // once and never hold two copies of themselves while growing. The hash
    // table is open (a slot holds a record's number + 1, 0 when free) and at
    // most half full: a few bytes a record where a node-based map took dozens.
    DataRecordPool(const EntrySource& source, uint32_t blockSize, Layout* layout)
        : m_source(source), m_blockSize(blockSize), m_layout(*layout),
          m_slots(std::bit_ceil(2 * source.Count() + 1), 0) {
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
        const uint64_t size = lexstore::kDataHeadSize + content.size();
        const uint64_t offset = OffsetFor(size);
        m_records.push_back({entry, static_cast<uint32_t>(content.size()), offset, hash});
        m_slots[slot] = static_cast<uint32_t>(m_records.size());
        m_layout.records.push_back({entry, offset});
        m_layout.dataSize = offset + size;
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

    // A record goes after the one before, unless it would then cross more
    // block ends than it must: it then starts the next block, so that
    // reading an entry inflates as few blocks as its size allows. The gap
    // is zeros, which cost next to nothing compressed.
    uint64_t OffsetFor(uint64_t size) const {
        const uint64_t next = m_layout.dataAt + m_layout.dataSize;
        const uint64_t fewest = (size + m_blockSize - 1) / m_blockSize;
        const uint64_t here = (next % m_blockSize + size + m_blockSize - 1) / m_blockSize;
        return (here > fewest ? RoundUp(next, m_blockSize) : next) - m_layout.dataAt;
    }

    const EntrySource& m_source;
    uint32_t m_blockSize;
    Layout& m_layout;
    std::vector<Record> m_records;
    std::vector<uint32_t> m_slots;
    std::vector<uint8_t> m_scratch;
    bool m_lastIsEmpty = false;
};

// Writes the key area: each key in order with its entry's number, at the
// offsets it gives in keyOffsets.
bool LayOutKeys(const EntrySource& source, const std::vector<uint32_t>& order, Layout* layout,
                std::vector<uint32_t>* keyOffsets, std::string* error) {
    size_t keyBytes = 0;
    for (const uint32_t entry : order) keyBytes += 2 * (source.Key(entry).size() + 1) + lexstore::kKeyRecordIndexSize;
    // Leaf links keep their top bit for the leaf mark.
    if (keyBytes >= lexstore::kLeafBit) {
        *error = "the key area is too large for the index tree (2 GiB)";
        return false;
    }
    layout->keys.assign(keyBytes, 0);
    keyOffsets->resize(order.size());
    size_t keyAt = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const std::u16string& key = source.Key(order[i]);
        (*keyOffsets)[i] = static_cast<uint32_t>(keyAt);
        for (size_t u = 0; u < key.size(); ++u) WriteU16LE(layout->keys.data() + keyAt + 2 * u, key[u]);
        WriteU32LE(layout->keys.data() + keyAt + 2 * (key.size() + 1), static_cast<uint32_t>(i));
        keyAt += 2 * (key.size() + 1) + lexstore::kKeyRecordIndexSize;
        layout->maxKeyLength = std::max(layout->maxKeyLength, static_cast<uint32_t>(key.size()));
    }
    return true;
}

// Builds the index tree over the key area and places the tree and the
// entry table after it.
bool LayOutTree(const EntrySource& source, const std::vector<uint32_t>& order, const std::vector<uint32_t>& keyOffsets,
                const BuildOptions& options, Layout* layout, std::string* error) {
    KeyAreaShape keyArea;
    keyArea.areaSize = layout->keys.size();
    keyArea.maxKeyLength = layout->maxKeyLength;
    keyArea.minScanRecords = options.minScanRecords;
    // The tree starts a block of its own: the block every lookup starts
    // from then holds as much of the upper levels as it can. Keys that
    // fit one block make a dictionary too small to care.
    layout->treeAt = layout->keys.size() > options.blockSize ? RoundUp(layout->keys.size(), options.blockSize)
                                                             : layout->keys.size();
    if (!BuildIndexTree(source, order, keyOffsets, options.bucketSize, keyArea, options.blockSize, layout->treeAt,
                        &layout->tree, error)) {
        return false;
    }
    // Entry records keep to multiples of their size, so that none crosses
    // a block's end when the block size is a multiple of it too.
    layout->tableAt = RoundUp(layout->treeAt + layout->tree.size(), lexstore::kEntryRecordSize);
    layout->entryTable.assign(order.size() * lexstore::kEntryRecordSize, 0);
    layout->dataAt = layout->tableAt + layout->entryTable.size();
    return true;
}

// Plans the data records, one per distinct content and tag, and fills the
// entry table with where each entry's key and record lie.
bool LayOutData(const EntrySource& source, const std::vector<uint32_t>& order, const std::vector<uint32_t>& keyOffsets,
                const BuildOptions& options, Layout* layout, std::string* error) {
    DataRecordPool pool(source, options.blockSize, layout);
    std::vector<uint8_t> content;
    layout->records.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        if (layout->dataAt + layout->dataSize > kMaxFileSize) {
            *error = "the dictionary is too large for the file format (4 GiB)";
            return false;
        }
        if ((i & 1023) == 0 || i + 1 == order.size()) Report(options, "laying out", i + 1, order.size());
        source.Content(order[i], &content);
        const auto dataOffset = static_cast<uint32_t>(pool.Place(order[i], content));
        lexstore::WriteEntryRecord({keyOffsets[i], dataOffset},
                                   layout->entryTable.data() + i * lexstore::kEntryRecordSize);
        layout->maxEntrySize = std::max(layout->maxEntrySize, static_cast<uint32_t>(content.size()));
    }
    // Readers refuse a data record whose head reaches the end of the data
    // area, which an empty record written last would do: one byte of
    // padding keeps it readable.
    if (pool.LastIsEmpty()) ++layout->dataSize;
    return true;
}

bool LayOut(const EntrySource& source, const std::vector<uint32_t>& order,
            const BuildOptions& options, Layout* layout, std::string* error) {
    std::vector<uint32_t> keyOffsets;
    return LayOutKeys(source, order, layout, &keyOffsets, error) &&
           LayOutTree(source, order, keyOffsets, options, layout, error) &&
           LayOutData(source, order, keyOffsets, options, layout, error);
}

// Cuts the logical image into blocks as it is produced and stores each with
// the codec, so that the image is never held whole; the block-size table,
// which precedes the blocks, is written over its placeholder at the end.
class BlockWriter {
public:
    BlockWriter(const BuildOptions& options, uint64_t imageSize, ByteSink* sink)
        : m_options(options),
          m_sink(*sink),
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

    // The zlib level of the blocks that begin at or after the image offset,
    // up to the next offset given; the codec's default level before any.
    void SetLevelFrom(uint64_t offset, int level) { m_levels.push_back({offset, level}); }

    bool Add(const uint8_t* bytes, size_t size, std::string* error) {
        while (size > 0) {
            const size_t take = std::min<size_t>(size, m_options.blockSize - m_block.size());
            m_block.insert(m_block.end(), bytes, bytes + take);
            bytes += take;
            size -= take;
            m_added += take;
            if (m_block.size() == m_options.blockSize && !Store(error)) return false;
        }
        return true;
    }

    bool Add(const std::vector<uint8_t>& bytes, std::string* error) { return Add(bytes.data(), bytes.size(), error); }

    // Zeros up to the image offset, which must not lie behind what was added.
    bool PadTo(uint64_t offset, std::string* error) {
        static const uint8_t kZeros[4096] = {};
        while (m_added < offset) {
            if (!Add(kZeros, static_cast<size_t>(std::min<uint64_t>(sizeof kZeros, offset - m_added)), error)) {
                return false;
            }
        }
        return true;
    }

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
        const uint64_t blockAt = m_stored * m_options.blockSize;
        int level = Z_DEFAULT_COMPRESSION;
        for (const auto& [from, levelFrom] : m_levels) {
            if (from <= blockAt) level = levelFrom;
        }
        uLongf capacity = m_packed.size();
        bool packed = false;
        if (m_options.codec == lexstore::kCodecZlib) {
            packed = compress2(m_packed.data(), &capacity, m_block.data(), m_block.size(), level) == Z_OK;
        } else {
            std::copy(m_block.begin(), m_block.end(), m_packed.begin());
            capacity = m_block.size();
            packed = true;
        }
        if (!packed) {
            *error = "block " + std::to_string(m_stored) + " could not be compressed";
            return false;
        }
        WriteU32LE(m_table.data() + 4 * m_stored, static_cast<uint32_t>(capacity));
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
    uint64_t m_count;
    uint64_t m_stored = 0;
    uint64_t m_tableAt = 0;
    uint64_t m_added = 0;
    std::vector<std::pair<uint64_t, int>> m_levels;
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

// The header as far as the options and the layout give it; where the
// areas lie and the file's size come later.
lexstore::DictionaryHeader HeaderFor(const Layout& layout, uint32_t entryCount, const BuildOptions& options,
                                     bool ip) {
    lexstore::DictionaryHeader header {};
    std::memcpy(header.magic, lexstore::kDictionaryMagic, sizeof header.magic);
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
    return header;
}

// Sets where the image's areas lie in the file, which must stay within
// the format's 4 GiB.
bool PlaceAreas(const Layout& layout, lexstore::DictionaryHeader* header, std::string* error) {
    const uint64_t base = header->ImageBase();
    const uint64_t imageSize = layout.dataAt + layout.dataSize;
    if (base + imageSize > kMaxFileSize) {
        *error = "the dictionary is too large for the file format (4 GiB)";
        return false;
    }
    header->keyAreaStart = static_cast<uint32_t>(base);
    header->keyAreaSize = static_cast<uint32_t>(layout.keys.size());
    header->treeStart = static_cast<uint32_t>(base + layout.treeAt);
    header->treeSize = static_cast<uint32_t>(layout.tree.size());
    header->entryTableStart = static_cast<uint32_t>(base + layout.tableAt);
    header->entryTableSize = static_cast<uint32_t>(layout.entryTable.size());
    header->dataAreaStart = static_cast<uint32_t>(base + layout.dataAt);
    header->dataAreaSize = static_cast<uint32_t>(layout.dataSize);
    header->logicalEnd = static_cast<uint32_t>(base + imageSize);
    return true;
}

// Feeds the image to blocks: the index areas as laid out, then each data
// record asked of the source, with zeros wherever the layout leaves a gap.
bool StoreImage(const EntrySource& source, const Layout& layout, BlockWriter* blocks, std::string* error) {
    // The tree and the entry table are stored at level 0, which a reader
    // copies rather than inflates: a lookup reads a few blocks of the tree
    // and an entry's read one of the table, and both areas are small. The
    // key area, of which a lookup reads one block, and the data stay
    // compressed, which keeps the file near its smallest. A block takes the
    // level of the area it begins in.
    blocks->SetLevelFrom(layout.treeAt, Z_NO_COMPRESSION);
    blocks->SetLevelFrom(layout.dataAt, Z_DEFAULT_COMPRESSION);
    const struct {
        const std::vector<uint8_t>& bytes;
        uint64_t at;
    } indexAreas[] = {{layout.keys, 0}, {layout.tree, layout.treeAt}, {layout.entryTable, layout.tableAt}};
    for (const auto& area : indexAreas) {
        if (!blocks->PadTo(area.at, error) || !blocks->Add(area.bytes, error)) return false;
    }
    std::vector<uint8_t> record;
    for (const PlannedRecord& planned : layout.records) {
        source.Content(planned.entry, &record);
        uint8_t recordHead[lexstore::kDataHeadSize];
        WriteU32LE(recordHead, static_cast<uint32_t>(record.size()));
        WriteU32LE(recordHead + 4, source.Tag(planned.entry));
        if (!blocks->PadTo(layout.dataAt + planned.offset, error) ||
            !blocks->Add(recordHead, sizeof recordHead, error) || !blocks->Add(record, error)) {
            return false;
        }
    }
    return blocks->PadTo(layout.dataAt + layout.dataSize, error);
}

// Completes the header once the stored image's size is known, writes it
// over its placeholder at the start of head, and appends rangeBlock.
bool FinishFile(lexstore::DictionaryHeader header, uint64_t storedSize, const BuildOptions& options,
                const std::vector<uint8_t>& rangeBlock, std::vector<uint8_t>* head, ByteSink* sink,
                std::string* error) {
    const uint64_t mainSize = header.ImageBase() + storedSize;
    if (mainSize + rangeBlock.size() > kMaxFileSize) {
        *error = "the dictionary is too large for the file format (4 GiB)";
        return false;
    }
    header.mainSize = static_cast<uint32_t>(mainSize);
    lexstore::WriteHeader(header, head->data());
    if (options.checksum) {
        header.checksum = lexstore::Crc16Arc(head->data() + lexstore::kChecksumStart,
                                             head->size() - lexstore::kChecksumStart);
        lexstore::WriteHeader(header, head->data());
    }
    if (!sink->Overwrite(0, head->data(), lexstore::kHeaderSize) ||
        !sink->Append(rangeBlock.data(), rangeBlock.size())) {
        *error = sink->WriteFailure();
        return false;
    }
    return true;
}

// Writes header, user data and stored image; rangeBlock is appended for IP
// dictionaries. The data records are asked of the source as they are stored.
bool WriteFile(const EntrySource& source, const Layout& layout, uint32_t entryCount,
               const BuildOptions& options, const std::vector<uint8_t>& rangeBlock, ByteSink* sink,
               std::string* error) {
    lexstore::DictionaryHeader header = HeaderFor(layout, entryCount, options, !rangeBlock.empty());
    if (!PlaceAreas(layout, &header, error)) return false;
    // The header is a placeholder until the stored size is known.
    std::vector<uint8_t> head(lexstore::kHeaderSize, 0);
    head.insert(head.end(), options.userData.begin(), options.userData.end());
    BlockWriter blocks(options, layout.dataAt + layout.dataSize, sink);
    if (!sink->Append(head.data(), head.size()) || !blocks.Start()) {
        *error = sink->WriteFailure();
        return false;
    }
    uint64_t storedSize = 0;
    if (!StoreImage(source, layout, &blocks, error) || !blocks.Finish(&storedSize, error)) return false;
    return FinishFile(header, storedSize, options, rangeBlock, &head, sink, error);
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
