// Stores the logical image block by block with the codec, and the table of the blocks' sizes.
#pragma once

#include "lexbuild/dictionary_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lexbuild {

// Cuts the logical image into blocks as it is produced and stores each with
// the codec, so that the image is never held whole; the block-size table,
// which precedes the blocks, is written over its placeholder at the end.
class BlockWriter {
public:
    BlockWriter(const BuildOptions& options, uint64_t imageSize, ByteSink* sink);

    // Appends the placeholder of the table; the blocks follow it.
    bool Start();

    // The zlib level of the blocks that begin at or after the image offset,
    // up to the next offset given; the codec's default level before any.
    void SetLevelFrom(uint64_t offset, int level) { m_levels.push_back({offset, level}); }

    bool Add(const uint8_t* bytes, size_t size, std::string* error);
    bool Add(const std::vector<uint8_t>& bytes, std::string* error) { return Add(bytes.data(), bytes.size(), error); }

    // Zeros up to the image offset, which must not lie behind what was added.
    bool PadTo(uint64_t offset, std::string* error);

    // Stores the last, partial block and writes the table; returns the
    // bytes of table and blocks together.
    bool Finish(uint64_t* storedSize, std::string* error);

private:
    bool Store(std::string* error);
    int LevelOf(uint64_t blockAt) const;
    bool Pack(size_t* packedSize);
    bool Unwritable(std::string* error) const;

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

}  // namespace lexbuild
