// Fuzz target: the source readers of lexbuild and the tools' readers of
// batch lines (the fields of a line, and lexedit's whole line, whose
// fields must come out as UTF-8 without a NUL). The first byte chooses the
// reader; the rest is its file (for
// a dictd database: a 16-bit length, that many bytes of .index file, the
// rest the .dict file, gzip-compressed when it starts like gzip) or line.
// IP lists are read as ranges, starts and blocks, and sniffed as the TSV
// reader sniffs them. A StarDict dictionary is four parts, each behind its
// 16-bit length: .ifo, .idx, .syn, and the rest the .dict (gzip when it
// starts like gzip), every entry's content then asked for. A database text
// alone (plain, gzip or dictzip) has pieces of it read, and the same bytes
// are read as a StarDict record under a few type sequences.
#include "common/command_line.h"
#include "common/utf.h"
#include "fuzz/fuzz_files.h"
#include "lexbuild/piece_source.h"
#include "lexbuild/source_readers.h"
#include "lexbuild/source_text.h"
#include "lexbuild/stardict_reader.h"
#include "lexedit/batch_line.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lexstore;
    if (size == 0) return 0;
    const uint8_t choice = data[0] % 6;
    ++data;
    --size;
    std::string error;
    lexbuild::InputErrors errors;
    // The byte after the choice picks the duplicate policy, so that every
    // path of the readers' merging is reached.
    const auto duplicates = static_cast<lexbuild::Duplicates>(size > 0 ? data[0] % 3 : 0);
    if (choice == 0) {
        static const std::string path = fuzz::ScratchPath("source.tsv");
        fuzz::WriteScratch(path, data, size);
        std::vector<lexbuild::SourceEntry> entries;
        lexbuild::ReadTsvSource(path, &entries, &errors, duplicates);
    } else if (choice == 1) {
        static const std::string path = fuzz::ScratchPath("ranges.txt");
        fuzz::WriteScratch(path, data, size);
        std::vector<lexbuild::IpRange> ranges;
        lexbuild::ReadIpRanges(path, &ranges, &errors, u"gap");
        lexbuild::LooksLikeIpList(std::string_view(reinterpret_cast<const char*>(data), size));
    } else if (choice == 4) {
        static const std::string ifoPath = fuzz::ScratchPath("book.ifo");
        static const std::string idxPath = fuzz::ScratchPath("book.idx");
        static const std::string synPath = fuzz::ScratchPath("book.syn");
        static const std::string plainPath = fuzz::ScratchPath("book.dict");
        static const std::string packedPath = fuzz::ScratchPath("book.dict.dz");
        const fuzz::Parts ifo = fuzz::Split(data, size);
        const fuzz::Parts idx = fuzz::Split(ifo.rest, ifo.restSize);
        const fuzz::Parts syn = fuzz::Split(idx.rest, idx.restSize);
        const bool packed = syn.restSize >= 2 && syn.rest[0] == 0x1F && syn.rest[1] == 0x8B;
        std::remove((packed ? plainPath : packedPath).c_str());
        fuzz::WriteScratch(ifoPath, ifo.first, ifo.firstSize);
        fuzz::WriteScratch(idxPath, idx.first, idx.firstSize);
        fuzz::WriteScratch(synPath, syn.first, syn.firstSize);
        fuzz::WriteScratch(packed ? packedPath : plainPath, syn.rest, syn.restSize);
        lexbuild::PieceSource source;
        if (lexbuild::ReadStardictDictionary(ifoPath, &source, &errors, duplicates)) {
            std::vector<uint8_t> content;
            for (size_t i = 0; i < source.Count(); ++i) {
                source.Content(i, &content);
                source.Origin(i);
            }
        }
    } else if (choice == 5) {
        const std::string bytes(reinterpret_cast<const char*>(data), size);
        const std::unique_ptr<lexbuild::SourceText> text = lexbuild::OpenSourceText(bytes, &error);
        if (text != nullptr) {
            std::string piece;
            // Pieces from the end backwards, of a few lengths, as entries ask for them.
            for (uint64_t offset = text->Size(); offset > 0; offset = offset > 97 ? offset - 97 : 0) {
                piece.clear();
                text->Append(offset - 1, std::min<uint64_t>(text->Size() - offset + 1, 300), &piece);
            }
        }
        std::string out;
        for (const char* types : {"", "m", "tm", "mWh", "P"}) lexbuild::AppendStardictText(types, bytes, &out);
    } else if (choice == 3) {
        const std::string line(reinterpret_cast<const char*>(data), size);
        std::vector<std::string> fields;
        tools::SplitFields(line, &fields, &error);
        if (lexedit::ParseBatchLine(line, &fields, &error)) {
            for (const std::string& field : fields) {
                if (field.find('\0') != std::string::npos || !tools::IsValidUtf8(field)) __builtin_trap();
            }
        }
    } else {
        static const std::string indexPath = fuzz::ScratchPath("words.index");
        static const std::string plainPath = fuzz::ScratchPath("words.dict");
        static const std::string packedPath = fuzz::ScratchPath("words.dict.dz");
        const fuzz::Parts parts = fuzz::Split(data, size);
        const bool packed = parts.restSize >= 2 && parts.rest[0] == 0x1F && parts.rest[1] == 0x8B;
        const std::string& dictPath = packed ? packedPath : plainPath;
        fuzz::WriteScratch(indexPath, parts.first, parts.firstSize);
        fuzz::WriteScratch(dictPath, parts.rest, parts.restSize);
        std::vector<lexbuild::SourceEntry> entries;
        lexbuild::ReadDictdSource(indexPath, dictPath, &entries, &errors, duplicates);
    }
    return 0;
}
