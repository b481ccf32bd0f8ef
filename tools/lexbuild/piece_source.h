// An entry source over a database's text: each entry is a list of pieces
// of the text, converted to UTF-16 only when its content is asked for, so
// that a large database is never held converted.
#pragma once

#include "common/dictionary_description.h"
#include "lexbuild/source_readers.h"
#include "lexbuild/source_text.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lexbuild {

class PieceSource final : public EntrySource {
public:
    // Appends the UTF-8 text of one piece's bytes.
    using Decode = std::function<void(std::string_view bytes, std::string* text)>;
    // Names where a key was read, from the number its reader gave it.
    using NameOrigin = std::function<std::string(uint32_t origin)>;

    size_t Count() const override { return m_keys.size(); }
    const std::u16string& Key(size_t index) const override { return m_keys[index]; }
    uint32_t Tag(size_t) const override { return 0; }
    // The pieces joined by an empty line, as senses are written apart.
    void Content(size_t index, std::vector<uint8_t>* content) const override;
    std::string Origin(size_t index) const override { return m_nameOrigin(m_origins[index]); }

    // The title, address and description the database gives of itself.
    const std::optional<lexstore::tools::DictionaryDescription>& Description() const { return m_description; }
    // What the reader left out and why, one message each, naming where.
    const std::vector<std::string>& Notes() const { return m_notes; }

private:
    friend class PieceSourceBuilder;
    struct Piece {
        uint64_t offset;
        uint32_t length;
        uint32_t entry;  // the key it was given under, while the builder sorts
    };
    std::unique_ptr<SourceText> m_text;
    Decode m_decode;
    NameOrigin m_nameOrigin;
    std::vector<std::u16string> m_keys;
    std::vector<uint32_t> m_origins;
    std::vector<Piece> m_pieces;           // grouped by entry, in the order given within each
    std::vector<uint32_t> m_firstPiece;    // entry i has pieces [m_firstPiece[i], m_firstPiece[i + 1])
    std::optional<lexstore::tools::DictionaryDescription> m_description;
    std::vector<std::string> m_notes;
};

// Gathers the keys and pieces of a PieceSource as a reader finds them.
class PieceSourceBuilder {
public:
    PieceSourceBuilder(Duplicates duplicates, size_t expectedPieces);

    // The longest piece a source holds: a content longer than this could
    // not be compiled anyway.
    static constexpr uint64_t kLongestPiece = 0xFFFFFFFF;

    // Adds the piece [offset, offset + length) under key, read at origin;
    // length is at most kLongestPiece.
    // A key given before gets the piece too (Merge), is left as it was
    // (First), or is refused (Error): false, with *firstOrigin the origin
    // of its first occurrence.
    bool Add(std::u16string key, uint64_t offset, uint64_t length, uint32_t origin, uint32_t* firstOrigin);

    // Records that something was left out.
    void Note(std::string message) { m_notes.push_back(std::move(message)); }

    // Hands everything to source, which cuts its pieces from text. A piece
    // given twice to one entry is kept once.
    void Finish(std::unique_ptr<SourceText> text, PieceSource::Decode decode, PieceSource::NameOrigin nameOrigin,
                std::optional<lexstore::tools::DictionaryDescription> description, PieceSource* source);

private:
    // The free slot where key would go.
    size_t FreeSlot(const std::u16string& key) const;

    Duplicates m_duplicates;
    std::vector<std::u16string> m_keys;
    std::vector<uint32_t> m_origins;
    std::vector<PieceSource::Piece> m_pieces;
    // Each key is held once, in m_keys: an open hash table of key numbers
    // + 1 (0 when free), kept at most half full.
    std::vector<uint32_t> m_slots;
    std::vector<std::string> m_notes;
};

}  // namespace lexbuild
