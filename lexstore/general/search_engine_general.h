// The engine for compiled, read-only dictionary files.
#pragma once

#include "collation/string_compare.h"
#include "format/compressor.h"
#include "format/dictionary_format.h"
#include "general/stored_blocks.h"
#include "platform/platform.h"
#include "service/search_engine.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lexstore {

// One decompressed block held in memory.
struct CacheSlot {
    int32_t block = -1;  // -1: empty
    uint32_t loadTick = 0;
    std::unique_ptr<uint8_t[]> buffer;  // blockSize + 1024 bytes, made on first use
};

constexpr size_t kCacheSlots = 8;
// Room an IP-address dictionary's entry gets for the address text.
constexpr uint32_t kAddressRoom = 32;
using BlockCache = std::array<CacheSlot, kCacheSlots>;

class CSearchEngineGeneral final : public CSearchEngine {
public:
    // Files are read through the environment's file system, and the cache
    // stamps its loads with its clock.
    explicit CSearchEngineGeneral(const platform::Environment& environment = {});
    ~CSearchEngineGeneral() override;
    CSearchEngineGeneral(const CSearchEngineGeneral&) = delete;
    CSearchEngineGeneral& operator=(const CSearchEngineGeneral&) = delete;

    LexResult Open(const char16_t* path, uint32_t access) override;
    LexResult Close() override;
    LexResult GetInfo(StoreInfo* info) override;
    LexResult GetUserData(void* buffer, uint32_t* size) override;
    LexResult Find(char16_t* key, uint32_t* index, uint32_t* match) override;
    LexResult GetKey(uint32_t index, char16_t* buffer, uint32_t* size) override;
    LexResult GetEntry(uint32_t index, void* buffer, uint32_t* size, uint32_t* tag) override;
    LexResult GetNeighbours(uint32_t index, int32_t direction, int32_t* count,
                            uint32_t* indexes) override;
    LexResult FindSimilar(const char16_t* query, uint32_t start, int32_t direction,
                          int32_t* count, uint32_t* indexes) override;
    LexResult FindWildcard(const char16_t* pattern, uint32_t start, int32_t direction,
                           int32_t* count, uint32_t* indexes) override;
    LexResult SetUserData(const void* data, uint32_t size) override;
    LexResult AddEntry(const char16_t* key, uint32_t* index, const void* data, uint32_t size,
                       uint32_t tag) override;
    LexResult DeleteEntry(uint32_t index) override;
    LexResult ReplaceEntry(uint32_t index, const void* data, uint32_t size, uint32_t tag) override;
    LexResult Flush() override;
    LexResult Reserved() override;

    // Copies length bytes of the logical image starting at address.
    LexResult ReadLogical(uint32_t address, uint32_t length, uint8_t* destination);
    // Copies length bytes at offset of a decompressed block, through the cache.
    LexResult ReadCachedBlock(uint32_t block, uint32_t offset, uint32_t length,
                              uint8_t* destination);

    const BlockCache& Cache() const { return m_cache; }

    // Hands the keys from entry first on to visit with their indexes, in
    // entry order, until visit returns false: the keys GetKey gives, read as
    // the scans read them, a window of the key area at a time, which is many
    // times faster than a GetKey per key. A key that cannot be read is
    // passed over and the walk goes on; the result is then the first failure.
    LexResult VisitKeys(uint32_t first, const std::function<bool(uint32_t, std::u16string_view)>& visit);

    // Whether key matches pattern: '?' takes one character, '*' any run
    // (a '?' straight after a '*' adds nothing); other characters compare
    // case-insensitively.
    static bool WildcardMatch(const char16_t* key, size_t keyLength, const char16_t* pattern,
                              size_t patternLength);

private:
    friend class KeyScanner;

    LexResult ListEqualKeys(const char16_t* probe, int32_t* count, uint32_t* indexes);
    LexResult ReadKey(uint32_t index, std::u16string* key);
    LexResult ReadNode(uint32_t treeOffset, TreeNode* node);
    LexResult DescendToEdgeLeaf(TreeNode* node, bool last);
    LexResult ScanBucket(const char16_t* key, uint32_t offset, uint32_t count, uint32_t* index,
                         uint32_t* match);
    LexResult ReadEntryRecord(uint32_t index, EntryRecord* record);
    LexResult ReadEntryContent(uint32_t index, void* buffer, uint32_t* size, uint32_t* tag);
    // Turns an IP query into the decimal text of its range's start.
    LexResult RewriteAddressKey(char16_t* key);
    uint32_t LogicalBlockLength(uint32_t block) const;

    LexResult OpenFile(const char16_t* path);
    LexResult VerifyChecksum(uint64_t imageBase);
    LexResult LoadBlockTable(uint64_t imageBase);
    LexResult CreateCollations();
    LexResult LoadRangeBlock(uint64_t fileSize);
    void ReleaseRangeBlock();
    void Reset();

    platform::Environment m_environment;
    DictionaryHeader m_header {};
    int32_t m_isOpen = 0;
    platform::File m_file {m_environment};
    std::unique_ptr<uint32_t[]> m_blockOffsets;  // block count + 1 file offsets
    uint32_t m_blockCount = 0;
    StoredBlocks m_storedBlocks;
    std::unique_ptr<CCompressor> m_codec;
    std::unique_ptr<CStringCompare> m_exactCollation;
    std::unique_ptr<CStringCompare> m_foldingCollation;
    BlockCache m_cache;
    std::unique_ptr<uint8_t[]> m_rangeBlock;
    uint32_t m_rangeBlockSize = 0;
    uint32_t m_lastAddress = 0xFFFFFFFF;
    // Reused between lookups so that a warm lookup does not allocate.
    std::vector<uint8_t> m_scratch;
    std::u16string m_keyScratch;
};

}  // namespace lexstore
