#include "dictionary_writer.h"

#include "byte_order.h"
#include "compressor.h"
#include "crc.h"
#include "dictionary_format.h"
#include "string_compare.h"
#include "utf.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace lexbuild {
namespace {

using lexstore::ReadU32LE;
using lexstore::WriteU16LE;
using lexstore::WriteU32LE;

constexpr uint64_t kMaxFileSize = std::numeric_limits<uint32_t>::max();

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

bool SortAndCheckKeys(std::vector<SourceEntry>& entries, const BuildOptions& options,
                      std::string* error) {
    if (entries.empty()) {
        *error = "no entries to compile";
        return false;
    }
    for (const SourceEntry& entry : entries) {
        if (entry.key.size() > options.maxKeyLength) {
            *error = "key too long (" + std::to_string(entry.key.size()) + " units, at most " +
                     std::to_string(options.maxKeyLength) + "): " + Quoted(entry.key);
            return false;
        }
        if (entry.key.find(u'\0') != std::u16string::npos) {
            *error = "key holds a NUL character: " + Quoted(entry.key);
            return false;
        }
    }
    lexstore::CStringCompareCRT folding, exact;
    folding.SetFlags(lexstore::kFlagsStringSortIgnoreCase);
    exact.SetFlags(lexstore::kFlagsStringSort);
    Report(options, "sorting", 0, entries.size());
    // Keys equal up to case stay together; among them the exact order
    // decides, so the file is the same whatever order the input had.
    std::sort(entries.begin(), entries.end(), [&](const SourceEntry& a, const SourceEntry& b) {
        const int32_t folded = folding.Compare(a.key.c_str(), b.key.c_str());
        return folded != 0 ? folded < 0 : exact.Compare(a.key.c_str(), b.key.c_str()) < 0;
    });
    Report(options, "sorting", entries.size(), entries.size());
    for (size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].key == entries[i - 1].key) {
            *error = "duplicate key: " + Quoted(entries[i].key);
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
    TreeBuilder(const std::vector<SourceEntry>& entries, const std::vector<uint32_t>& keyOffsets,
                uint32_t bucketSize)
        : m_entries(entries), m_keyOffsets(keyOffsets), m_bucketSize(bucketSize) {}

    bool Build(std::vector<uint8_t>* tree, std::string* error) {
        m_nodes.assign(1, lexstore::TreeNode {0, 0, 0});
        // The root always branches: lookups read its children first.
        std::deque<Pending> pending = {{0, 0, m_entries.size(), 0}};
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
            const char16_t unit = FoldedUnitAt(m_entries[i].key, at.depth);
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

    const std::vector<SourceEntry>& m_entries;
    const std::vector<uint32_t>& m_keyOffsets;
    uint32_t m_bucketSize;
    std::vector<lexstore::TreeNode> m_nodes;
};

struct Areas {
    std::vector<uint8_t> tree, entryTable, keys, data;
    uint32_t maxKeyLength = 0;
    uint32_t maxEntrySize = 0;
};

// Entries with the same content and tag share one data record: dictd
// databases name one definition from many headwords.
class DataRecordPool {
public:
    explicit DataRecordPool(std::vector<uint8_t>* data) : m_data(*data) {}

    // The data-area offset of a record holding this content and tag, written
    // now unless an earlier entry wrote the same one.
    uint32_t Place(const SourceEntry& entry) {
        const std::string_view content(reinterpret_cast<const char*>(entry.content.data()),
                                       entry.content.size());
        const size_t hash = std::hash<std::string_view> {}(content) ^ entry.tag;
        const auto [first, last] = m_byHash.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            if (Holds(it->second, entry)) return it->second;
        }
        const auto offset = static_cast<uint32_t>(m_data.size());
        m_data.resize(offset + lexstore::kDataHeadSize + entry.content.size());
        WriteU32LE(m_data.data() + offset, static_cast<uint32_t>(entry.content.size()));
        WriteU32LE(m_data.data() + offset + 4, entry.tag);
        std::copy(entry.content.begin(), entry.content.end(),
                  m_data.begin() + static_cast<ptrdiff_t>(offset + lexstore::kDataHeadSize));
        m_byHash.emplace(hash, offset);
        m_lastIsEmpty = entry.content.empty();
        return offset;
    }

    // Whether the record written last holds no content.
    bool LastIsEmpty() const { return m_lastIsEmpty; }

private:
    bool Holds(uint32_t offset, const SourceEntry& entry) const {
        const uint8_t* record = m_data.data() + offset;
        return ReadU32LE(record) == entry.content.size() && ReadU32LE(record + 4) == entry.tag &&
               std::equal(entry.content.begin(), entry.content.end(),
                          record + lexstore::kDataHeadSize);
    }

    std::vector<uint8_t>& m_data;
    std::unordered_multimap<size_t, uint32_t> m_byHash;
    bool m_lastIsEmpty = false;
};

bool LayOutAreas(const std::vector<SourceEntry>& entries, const BuildOptions& options,
                 Areas* areas, std::string* error) {
    std::vector<uint32_t> keyOffsets(entries.size());
    areas->entryTable.assign(entries.size() * lexstore::kEntryRecordSize, 0);
    DataRecordPool pool(&areas->data);
    for (size_t i = 0; i < entries.size(); ++i) {
        const SourceEntry& entry = entries[i];
        if (areas->keys.size() + areas->data.size() > kMaxFileSize) {
            *error = "the dictionary is too large for the file format (4 GiB)";
            return false;
        }
        keyOffsets[i] = static_cast<uint32_t>(areas->keys.size());
        lexstore::WriteEntryRecord({keyOffsets[i], pool.Place(entry)},
                                   areas->entryTable.data() + i * lexstore::kEntryRecordSize);

        const size_t keyAt = areas->keys.size();
        areas->keys.resize(keyAt + 2 * (entry.key.size() + 1) + lexstore::kKeyRecordIndexSize, 0);
        for (size_t u = 0; u < entry.key.size(); ++u) {
            WriteU16LE(areas->keys.data() + keyAt + 2 * u, entry.key[u]);
        }
        WriteU32LE(areas->keys.data() + keyAt + 2 * (entry.key.size() + 1),
                   static_cast<uint32_t>(i));

        areas->maxKeyLength = std::max(areas->maxKeyLength, static_cast<uint32_t>(entry.key.size()));
        areas->maxEntrySize =
            std::max(areas->maxEntrySize, static_cast<uint32_t>(entry.content.size()));
    }
    // Readers refuse a data record whose head reaches the end of the data
    // area, which an empty record written last would do: one byte of
    // padding keeps it readable.
    if (pool.LastIsEmpty()) areas->data.push_back(0);
    // Leaf links keep their top bit for the leaf mark.
    if (areas->keys.size() >= lexstore::kLeafBit) {
        *error = "the key area is too large for the index tree (2 GiB)";
        return false;
    }
    return TreeBuilder(entries, keyOffsets, options.bucketSize).Build(&areas->tree, error);
}

// Cuts the logical image into blocks and stores each with the codec; returns
// the block-size table followed by the stored blocks.
bool StoreBlocks(const std::vector<uint8_t>& image, const BuildOptions& options,
                 std::vector<uint8_t>* stored, std::string* error) {
    std::unique_ptr<lexstore::CCompressor> codec = lexstore::MakeCompressor(options.codec);
    const uint64_t count = (image.size() + options.blockSize - 1) / options.blockSize;
    std::vector<uint8_t> table(4 * count);
    std::vector<uint8_t> blocks;
    std::vector<uint8_t> packed(compressBound(options.blockSize));
    for (uint64_t b = 0; b < count; ++b) {
        const size_t begin = static_cast<size_t>(b * options.blockSize);
        const auto length = static_cast<uint32_t>(std::min<size_t>(options.blockSize, image.size() - begin));
        auto capacity = static_cast<uint32_t>(packed.size());
        if (codec->Compress(image.data() + begin, length, packed.data(), &capacity) == 0) {
            *error = "block " + std::to_string(b) + " could not be compressed";
            return false;
        }
        WriteU32LE(table.data() + 4 * b, capacity);
        blocks.insert(blocks.end(), packed.begin(), packed.begin() + capacity);
        if ((b & 63) == 0 || b + 1 == count) Report(options, "compressing", b + 1, count);
    }
    *stored = std::move(table);
    stored->insert(stored->end(), blocks.begin(), blocks.end());
    return true;
}

bool CheckOptions(const BuildOptions& options, std::string* error) {
    if (options.codec != lexstore::kCodecStored && options.codec != lexstore::kCodecZlib) {
        *error = "the codec must be 0 (stored) or 1 (zlib)";
    } else if (options.blockSize == 0 || options.blockSize > (64u << 20)) {
        *error = "the block size must be between 1 and 64 MiB";
    } else if (options.bucketSize == 0 || options.bucketSize > 0xFFFF) {
        *error = "the bucket size must be between 1 and 65535";
    } else if (options.maxKeyLength == 0 || options.maxKeyLength > 0xFFFF) {
        *error = "the longest key allowed must be between 1 and 65535 units";
    } else if (options.userData.size() > (1u << 30)) {
        *error = "the user data must stay under 1 GiB";
    } else {
        return true;
    }
    return false;
}

// Writes header, user data and stored image; rangeBlock is appended for IP
// dictionaries.
bool WriteFile(const Areas& areas, uint32_t entryCount, const BuildOptions& options,
               const std::vector<uint8_t>& rangeBlock, std::vector<uint8_t>* file,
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
    header.maxKeyLength = areas.maxKeyLength;
    header.maxEntrySize = areas.maxEntrySize;
    header.headerSize = lexstore::kHeaderSize;
    header.userDataOffset = lexstore::kHeaderSize;
    header.userDataSize = static_cast<uint32_t>(options.userData.size());

    const uint64_t base = header.ImageBase();
    const uint64_t imageSize =
        areas.tree.size() + areas.entryTable.size() + areas.keys.size() + areas.data.size();
    if (base + imageSize > kMaxFileSize) {
        *error = "the dictionary is too large for the file format (4 GiB)";
        return false;
    }
    header.treeStart = static_cast<uint32_t>(base);
    header.treeSize = static_cast<uint32_t>(areas.tree.size());
    header.entryTableStart = header.treeStart + header.treeSize;
    header.entryTableSize = static_cast<uint32_t>(areas.entryTable.size());
    header.keyAreaStart = header.entryTableStart + header.entryTableSize;
    header.keyAreaSize = static_cast<uint32_t>(areas.keys.size());
    header.dataAreaStart = header.keyAreaStart + header.keyAreaSize;
    header.dataAreaSize = static_cast<uint32_t>(areas.data.size());
    header.logicalEnd = static_cast<uint32_t>(base + imageSize);

    std::vector<uint8_t> image;
    image.reserve(static_cast<size_t>(imageSize));
    for (const std::vector<uint8_t>* area : {&areas.tree, &areas.entryTable, &areas.keys, &areas.data}) {
        image.insert(image.end(), area->begin(), area->end());
    }
    std::vector<uint8_t> stored;
    if (!StoreBlocks(image, options, &stored, error)) return false;

    const uint64_t mainSize = base + stored.size();
    if (mainSize + rangeBlock.size() > kMaxFileSize) {
        *error = "the dictionary is too large for the file format (4 GiB)";
        return false;
    }
    header.mainSize = static_cast<uint32_t>(mainSize);

    file->assign(lexstore::kHeaderSize, 0);
    file->insert(file->end(), options.userData.begin(), options.userData.end());
    lexstore::WriteHeader(header, file->data());
    if (options.checksum) {
        header.checksum = lexstore::Crc16Arc(file->data() + lexstore::kChecksumStart,
                                             file->size() - lexstore::kChecksumStart);
        lexstore::WriteHeader(header, file->data());
    }
    file->insert(file->end(), stored.begin(), stored.end());
    file->insert(file->end(), rangeBlock.begin(), rangeBlock.end());
    return true;
}

}  // namespace

bool BuildDictionary(std::vector<SourceEntry> entries, const BuildOptions& options,
                     std::vector<uint8_t>* file, std::string* error) {
    if (!CheckOptions(options, error) || !SortAndCheckKeys(entries, options, error)) return false;
    if (entries.size() > 0x1FFFFFFF) {
        *error = "too many entries";
        return false;
    }
    Areas areas;
    if (!LayOutAreas(entries, options, &areas, error)) return false;
    return WriteFile(areas, static_cast<uint32_t>(entries.size()), options, {}, file, error);
}

std::u16string IpEntryText(const std::u16string& placeholder, const std::u16string& text) {
    return u"<\u5355\u8BCD><![CDATA[" + placeholder + u"]]></\u5355\u8BCD>" +
           u"<\u5355\u8BCD\u539F\u578B><![CDATA[" + placeholder + u"]]></\u5355\u8BCD\u539F\u578B>" +
           text;
}

bool BuildIpDictionary(const std::vector<IpRange>& ranges, const BuildOptions& options,
                       std::vector<uint8_t>* file, std::string* error) {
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
    if (!SortAndCheckKeys(entries, options, error)) return false;
    Areas areas;
    if (!LayOutAreas(entries, options, &areas, error)) return false;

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
    return WriteFile(areas, static_cast<uint32_t>(entries.size()), options, rangeBlock, file, error);
}

}  // namespace lexbuild
