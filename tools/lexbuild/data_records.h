// One data record for the entries of the same content and tag, placed on the block grid.
#pragma once

#include "lexbuild/image_layout.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lexbuild {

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
    DataRecordPool(const EntrySource& source, uint32_t blockSize, Layout* layout);

    // The data-area offset of a record holding this entry's content and
    // tag, planned now unless an earlier entry planned the same one.
    uint64_t Place(uint32_t entry, const std::vector<uint8_t>& content);

    // Whether the record planned last holds no content.
    bool LastIsEmpty() const { return m_lastIsEmpty; }

private:
    struct Record {
        uint32_t entry;
        uint32_t size;  // a content fits the 32-bit length of its data record
        uint64_t offset;
        size_t hash;
    };

    uint64_t OffsetFor(uint64_t size) const;

    const EntrySource& m_source;
    uint32_t m_blockSize;
    Layout& m_layout;
    std::vector<Record> m_records;
    std::vector<uint32_t> m_slots;
    std::vector<uint8_t> m_scratch;
    bool m_lastIsEmpty = false;
};

}  // namespace lexbuild
