// The file around the image: its header, completed once the image is stored, and what follows.
#include "lexbuild/dictionary_file.h"

#include "format/byte_order.h"
#include "format/crc.h"
#include "format/dictionary_format.h"
#include "lexbuild/block_writer.h"
#include "lexbuild/writer_support.h"

#include <zlib.h>

#include <cstring>

namespace lexbuild {
namespace {

using lexstore::WriteU32LE;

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
    if (base + imageSize > kMaxFileSize) return TooLargeForFormat(error);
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
    if (mainSize + rangeBlock.size() > kMaxFileSize) return TooLargeForFormat(error);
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

}  // namespace

bool WriteFile(const EntrySource& source, const Layout& layout, uint32_t entryCount, const BuildOptions& options,
               const std::vector<uint8_t>& rangeBlock, ByteSink* sink, std::string* error) {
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

}  // namespace lexbuild
