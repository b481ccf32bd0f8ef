#include "lexbuild/index_tree.h"

#include "collation/string_compare.h"
#include "format/dictionary_format.h"
#include "lexbuild/writer_support.h"

#include <algorithm>
#include <deque>

namespace lexbuild {
namespace {

// The folding collation orders keys as sequences of folded code units; the
// index tree branches on those.
char16_t FoldedUnitAt(const std::u16string& key, size_t depth) {
    return depth < key.size() ? lexstore::CrtFoldCase(key[depth]) : u'\0';
}

uint64_t BlockOf(uint64_t offset, uint32_t blockSize) { return offset / blockSize; }

// A node of the tree before it is laid out. An inner node's children are
// the nodes [firstChild, firstChild + count).
struct Node {
    char16_t unit = 0;
    bool leaf = false;
    uint32_t count = 0;
    uint32_t bucket = 0;  // a leaf's key-area offset
    size_t firstChild = 0;
};

// Each node covers a run of keys sharing a folded prefix; a run becomes a
// leaf when it is small enough and the scan of its bucket stays inside one
// block of the key area, so that a lookup reads one block of keys.
class TreeShaper {
public:
    TreeShaper(const EntrySource& source, const std::vector<uint32_t>& order, const std::vector<uint32_t>& keyOffsets,
               uint32_t bucketSize, const KeyAreaShape& keyArea, uint32_t blockSize)
        : m_source(source),
          m_order(order),
          m_keyOffsets(keyOffsets),
          m_bucketSize(bucketSize),
          m_keyArea(keyArea),
          m_blockSize(blockSize),
          m_recordBound((uint64_t {keyArea.maxKeyLength} + 3) * 2) {}

    bool Shape(std::vector<Node>* nodes, std::string* error) {
        m_nodes.assign(1, Node {});
        // The root always branches: lookups read its children first.
        std::deque<Pending> pending = {{0, 0, m_order.size(), 0}};
        while (!pending.empty()) {
            const Pending next = pending.front();
            pending.pop_front();
            if (!Branch(next, &pending, error)) return false;
        }
        *nodes = std::move(m_nodes);
        return true;
    }

private:
    // A node still to branch, over the keys [begin, end) that share its
    // prefix of length depth.
    struct Pending {
        size_t node, begin, end, depth;
    };

    // The bytes the engine reads at once when it scans a bucket of count
    // records from offset: a window sized for keys of the longest length,
    // clipped to the key area.
    bool ScanStaysInOneBlock(uint64_t offset, size_t count) const {
        const uint64_t window = std::max<uint64_t>(count, m_keyArea.minScanRecords) * m_recordBound;
        const uint64_t end = std::min(offset + window, m_keyArea.areaSize);
        return BlockOf(offset, m_blockSize) == BlockOf(end - 1, m_blockSize);
    }

    // Whether a run of keys may be one bucket. Where even one record's
    // window cannot fit a block, splitting would not help.
    bool IsBucket(char16_t unit, size_t begin, size_t end) const {
        // Keys that end here are all equal up to case: they form one
        // bucket, however many they are.
        if (unit == u'\0') return true;
        const size_t count = end - begin;
        if (count > m_bucketSize) return false;
        const bool windowsFit = std::max<uint64_t>(1, m_keyArea.minScanRecords) * m_recordBound <= m_blockSize;
        return count == 1 || !windowsFit || ScanStaysInOneBlock(m_keyOffsets[begin], count);
    }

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
        m_nodes[at.node].count = static_cast<uint32_t>(groups.size());
        m_nodes[at.node].firstChild = first;
        m_nodes.resize(first + groups.size());
        for (size_t g = 0; g < groups.size(); ++g) {
            const Group& group = groups[g];
            Node& child = m_nodes[first + g];
            child.unit = group.unit;
            if (!IsBucket(group.unit, group.begin, group.end)) {
                pending->push_back({first + g, group.begin, group.end, at.depth + 1});
                continue;
            }
            if (group.end - group.begin > 0xFFFF) {
                *error = "more than 65535 keys differ only in letter case";
                return false;
            }
            child.leaf = true;
            child.count = static_cast<uint32_t>(group.end - group.begin);
            child.bucket = m_keyOffsets[group.begin];
        }
        return true;
    }

    const EntrySource& m_source;
    const std::vector<uint32_t>& m_order;
    const std::vector<uint32_t>& m_keyOffsets;
    uint32_t m_bucketSize;
    KeyAreaShape m_keyArea;
    uint32_t m_blockSize;
    uint64_t m_recordBound;
    std::vector<Node> m_nodes;
};

// Where a run of bytes that fits a block goes: here, or at the next block's
// start when it would cross into that block here.
uint64_t PlaceInOneBlock(uint64_t position, uint64_t size, uint32_t blockSize) {
    if (size == 0 || size > blockSize || BlockOf(position, blockSize) == BlockOf(position + size - 1, blockSize)) {
        return position;
    }
    return RoundUp(position, blockSize);
}

// Bytes of each inner node's children arrays and those of all below them;
// children come after their parent in nodes.
std::vector<uint64_t> SubtreeBytes(const std::vector<Node>& nodes) {
    std::vector<uint64_t> subtree(nodes.size(), 0);
    for (size_t i = nodes.size(); i-- > 0;) {
        if (nodes[i].leaf) continue;
        subtree[i] += uint64_t {lexstore::kTreeNodeSize} * nodes[i].count;
        for (size_t c = nodes[i].firstChild; c < nodes[i].firstChild + nodes[i].count; ++c) subtree[i] += subtree[c];
    }
    return subtree;
}

// Lays the children arrays out for lookups, which read one array per level.
// The arrays of the nodes whose subtrees are larger than a block come first,
// breadth first: every lookup passes through them, so the few blocks they
// take stay in the cache. Every smaller subtree follows depth first, from
// the start of a block when it would otherwise cross a block's end, so that
// the rest of a lookup's path lies in one block. The bytes skipped are
// never read.
class LookupLayout {
public:
    // The tree begins at image offset treeAt.
    LookupLayout(const std::vector<Node>& nodes, uint32_t blockSize, uint64_t treeAt)
        : m_nodes(nodes),
          m_blockSize(blockSize),
          m_treeAt(treeAt),
          m_subtree(SubtreeBytes(nodes)),
          m_childrenAt(nodes.size(), 0),
          m_position(treeAt + lexstore::kTreeNodeSize) {}

    // Each inner node's children offset in the tree, and the tree's size.
    std::vector<uint64_t> Place(uint64_t* treeSize) {
        for (const size_t top : PlaceLargeSubtrees()) {
            const Node& node = m_nodes[top];
            for (size_t c = node.firstChild; c < node.firstChild + node.count; ++c) {
                if (!m_nodes[c].leaf && !IsLarge(c)) PlaceSmallSubtree(c);
            }
        }
        *treeSize = m_position - m_treeAt;
        return std::move(m_childrenAt);
    }

private:
    bool IsLarge(size_t i) const { return i == 0 || m_subtree[i] > m_blockSize; }

    void PlaceChildren(size_t i) {
        const uint64_t bytes = uint64_t {lexstore::kTreeNodeSize} * m_nodes[i].count;
        m_position = PlaceInOneBlock(m_position, bytes, m_blockSize);
        m_childrenAt[i] = m_position - m_treeAt;
        m_position += bytes;
    }

    // The root comes first, its children straight after it, then the rest
    // of the large nodes breadth first; returns them in that order.
    std::vector<size_t> PlaceLargeSubtrees() {
        std::vector<size_t> large = {0};
        for (size_t next = 0; next < large.size(); ++next) {
            PlaceChildren(large[next]);
            const Node& node = m_nodes[large[next]];
            for (size_t c = node.firstChild; c < node.firstChild + node.count; ++c) {
                if (!m_nodes[c].leaf && IsLarge(c)) large.push_back(c);
            }
        }
        return large;
    }

    // A subtree that fits a block, depth first from top, in one block.
    void PlaceSmallSubtree(size_t top) {
        m_position = PlaceInOneBlock(m_position, m_subtree[top], m_blockSize);
        std::vector<size_t> stack = {top};
        while (!stack.empty()) {
            const size_t i = stack.back();
            stack.pop_back();
            PlaceChildren(i);
            for (size_t k = m_nodes[i].firstChild + m_nodes[i].count; k-- > m_nodes[i].firstChild;) {
                if (!m_nodes[k].leaf) stack.push_back(k);
            }
        }
    }

    const std::vector<Node>& m_nodes;
    uint32_t m_blockSize;
    uint64_t m_treeAt;
    std::vector<uint64_t> m_subtree;
    std::vector<uint64_t> m_childrenAt;
    uint64_t m_position;  // image offset of the next byte to place
};

}  // namespace

bool BuildIndexTree(const EntrySource& source, const std::vector<uint32_t>& order,
                    const std::vector<uint32_t>& keyOffsets, uint32_t bucketSize, const KeyAreaShape& keyArea,
                    uint32_t blockSize, uint64_t treeAt, std::vector<uint8_t>* tree, std::string* error) {
    std::vector<Node> nodes;
    if (!TreeShaper(source, order, keyOffsets, bucketSize, keyArea, blockSize).Shape(&nodes, error)) return false;
    uint64_t treeSize = 0;
    const std::vector<uint64_t> childrenAt = LookupLayout(nodes, blockSize, treeAt).Place(&treeSize);
    // Links keep their top bit for the leaf mark.
    if (treeSize >= lexstore::kLeafBit) {
        *error = "the index tree is too large (2 GiB)";
        return false;
    }
    tree->assign(static_cast<size_t>(treeSize), 0);
    const auto linkOf = [&](size_t i) {
        return nodes[i].leaf ? lexstore::kLeafBit | nodes[i].bucket : static_cast<uint32_t>(childrenAt[i]);
    };
    lexstore::WriteTreeNode({0, static_cast<uint16_t>(nodes[0].count), linkOf(0)}, tree->data());
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].leaf) continue;
        for (uint32_t k = 0; k < nodes[i].count; ++k) {
            const size_t c = nodes[i].firstChild + k;
            lexstore::WriteTreeNode({nodes[c].unit, static_cast<uint16_t>(nodes[c].count), linkOf(c)},
                                    tree->data() + childrenAt[i] + uint64_t {lexstore::kTreeNodeSize} * k);
        }
    }
    return true;
}

}  // namespace lexbuild
