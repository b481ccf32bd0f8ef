// Fetching blocks' stored bytes: each fetch gives exactly its block's bytes,
// blocks fetched in file order are read ahead in few reads, blocks fetched
// out of order are read one at a time, and a file cut short keeps every
// block before the cut readable.
#include "general/stored_blocks.h"
#include "support/counting_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace lexstore::testing {
namespace {

// A file of blocks of uneven sizes, each filled with its own bytes, after a
// little lead-in; offsets as the engine's block table gives them.
struct BlockFile {
    TempDir dir;
    std::string content;
    std::vector<uint32_t> offsets;
    std::u16string path;

    explicit BlockFile(uint32_t blocks, size_t keptBytes = SIZE_MAX) {
        std::mt19937 random(7);
        content = "lead";
        offsets.push_back(static_cast<uint32_t>(content.size()));
        for (uint32_t i = 0; i < blocks; ++i) {
            const size_t size = 2000 + random() % 12000;
            for (size_t n = 0; n < size; ++n) content += static_cast<char>(random());
            offsets.push_back(static_cast<uint32_t>(content.size()));
        }
        path = dir.WriteFile("blocks.bin", std::string_view(content).substr(0, keptBytes));
    }

    std::string BytesOf(uint32_t block) const {
        return content.substr(offsets[block], offsets[block + 1] - offsets[block]);
    }
};

class StoredBlocksTest : public ::testing::Test {
protected:
    void Open(const BlockFile& blocks) {
        ASSERT_TRUE(file.Open(blocks.path.c_str(), platform::FileAccess::Read, platform::FileShare::ReadWrite,
                              platform::FileCreation::OpenExisting));
        stored.Attach(blocks.offsets.data(), static_cast<uint32_t>(blocks.offsets.size() - 1));
    }

    // The bytes Fetch gives for block, or the failure as text.
    std::string Fetch(uint32_t block) {
        const uint8_t* bytes = nullptr;
        uint32_t size = 0;
        const LexResult result = stored.Fetch(file, block, &bytes, &size);
        if (result != LEX_OK) return "failed " + std::to_string(result);
        return std::string(reinterpret_cast<const char*>(bytes), size);
    }

    CountingFiles files;
    platform::File file {{files}};
    StoredBlocks stored;
};

TEST_F(StoredBlocksTest, BlocksInOrderAreReadAheadInFewReads) {
    const BlockFile blocks(120);
    Open(blocks);
    for (uint32_t block = 0; block < 120; ++block) ASSERT_EQ(Fetch(block), blocks.BytesOf(block)) << block;
    EXPECT_LT(files.Reads(), 20u);
    // A second pass from the start is out of order at first, and right again.
    for (uint32_t block = 0; block < 120; ++block) ASSERT_EQ(Fetch(block), blocks.BytesOf(block)) << block;
}

TEST_F(StoredBlocksTest, BlocksOutOfOrderAreReadOneAtATime) {
    const BlockFile blocks(60);
    Open(blocks);
    const uint32_t order[] = {5, 9, 2, 40, 41, 7, 59, 0, 1, 30, 28, 29, 31};
    for (const uint32_t block : order) ASSERT_EQ(Fetch(block), blocks.BytesOf(block)) << block;
    // No run of three in a row: every fetch read its own block and no more.
    EXPECT_EQ(files.Reads(), std::size(order));
    EXPECT_EQ(Fetch(60), "failed " + std::to_string(LEX_E_INVALIDARG));
}

// The file ends inside block 25: a read ahead across the cut fails, but the
// blocks before it still come whole, and the cut block fails as a read.
TEST_F(StoredBlocksTest, AFileCutShortKeepsTheBlocksBeforeTheCut) {
    const BlockFile whole(40);
    const BlockFile cut(40, whole.offsets[25] + 100);
    Open(cut);
    for (uint32_t block = 0; block < 25; ++block) ASSERT_EQ(Fetch(block), cut.BytesOf(block)) << block;
    EXPECT_EQ(Fetch(25), "failed " + std::to_string(LEX_E_IO));
    EXPECT_EQ(Fetch(26), "failed " + std::to_string(LEX_E_IO));
    EXPECT_EQ(Fetch(3), cut.BytesOf(3));
}

}  // namespace
}  // namespace lexstore::testing
