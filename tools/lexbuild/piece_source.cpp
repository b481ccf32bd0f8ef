/*
 * PieceSourceBuilder gathers each key once in an open hash table, giving every new key the next
 * entry number and its first piece. A repeated key is passed to OnRepeatedKey, which either
 * refuses it or gives the existing entry one more piece. Finish sorts the pieces by entry, drops a
 * piece given twice to one entry, and records where each entry's pieces begin before moving
 * everything into the PieceSource. Content then reads an entry's pieces from the source text only
 * when asked, and returns them as UTF-16LE.
 */
#include "lexbuild/piece_source.h"

#include "common/utf.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace lexbuild {

// The pieces of entry index are those from m_firstPiece[index] up to but not including
// m_firstPiece[index + 1], in the order they were given.
void PieceSource::Content(size_t index, std::vector<uint8_t>* content) const {
    // Joined before converting, so that a sequence cut by the join comes
    // out as one merged text would.
    std::string joined;
    std::string bytes;
    for (uint32_t p = m_firstPiece[index]; p < m_firstPiece[index + 1]; ++p) {
        if (p > m_firstPiece[index]) joined += "\n\n";
        // Cleared each time, so the decoder only ever sees the bytes of the current piece.
        bytes.clear();
        m_text->Append(m_pieces[p].offset, m_pieces[p].length, &bytes);
        m_decode(bytes, &joined);
    }
    const std::u16string text = lexstore::tools::Utf8ToUtf16(joined);
    // Written low byte first (UTF-16LE), so U+00E9 becomes E9 00.
    content->resize(2 * text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        (*content)[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
        (*content)[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
}

// A power of two lets a hash be masked into a slot, and more than twice the expected count keeps
// the table at most half full. For example, 3 expected pieces gives bit_ceil(7) = 8 slots.
PieceSourceBuilder::PieceSourceBuilder(Duplicates duplicates, size_t expectedPieces)
    : m_duplicates(duplicates), m_slots(std::bit_ceil(2 * expectedPieces + 1), 0) {
    m_keys.reserve(expectedPieces);
    m_origins.reserve(expectedPieces);
    m_pieces.reserve(expectedPieces);
}

bool PieceSourceBuilder::Add(std::u16string key, uint64_t offset, uint64_t length, uint32_t origin,
                             uint32_t* firstOrigin) {
    // Beyond what was expected, the table is made again twice as large.
    if (2 * (m_keys.size() + 1) > m_slots.size()) {
        m_slots.assign(2 * m_slots.size(), 0);
        for (uint32_t k = 0; k < m_keys.size(); ++k) m_slots[FreeSlot(m_keys[k])] = k + 1;
    }
    const size_t mask = m_slots.size() - 1;
    // Linear probing stops at the matching key or at a free slot. One slot is always free, because
    // the table is kept at most half full.
    size_t slot = std::hash<std::u16string> {}(key) & mask;
    for (; m_slots[slot] != 0; slot = (slot + 1) & mask) {
        if (m_keys[m_slots[slot] - 1] == key) break;
    }
    if (m_slots[slot] == 0) {
        m_keys.push_back(std::move(key));
        m_slots[slot] = static_cast<uint32_t>(m_keys.size());
        m_origins.push_back(origin);
        // The new key's entry number is its index in m_keys.
        m_pieces.push_back({offset, static_cast<uint32_t>(length), static_cast<uint32_t>(m_keys.size() - 1)});
        return true;
    }
    // The entry number of the earlier occurrence, which gets the piece if the key is merged.
    const uint32_t found = m_slots[slot] - 1;
    return OnRepeatedKey(
        m_duplicates,
        [&] {
            *firstOrigin = m_origins[found];
            return false;
        },
        [&] {
            m_pieces.push_back({offset, static_cast<uint32_t>(length), found});
            return true;
        });
}

// Probes without comparing keys, so it suits only keys known to be absent.
size_t PieceSourceBuilder::FreeSlot(const std::u16string& key) const {
    const size_t mask = m_slots.size() - 1;
    size_t slot = std::hash<std::u16string> {}(key) & mask;
    while (m_slots[slot] != 0) slot = (slot + 1) & mask;
    return slot;
}

void PieceSourceBuilder::Finish(std::unique_ptr<SourceText> text, PieceSource::Decode decode,
                                PieceSource::NameOrigin nameOrigin,
                                std::optional<lexstore::tools::DictionaryDescription> description,
                                PieceSource* source) {
    // The table is not needed after adding ends, so its memory is released here.
    m_slots = {};
    // Stable, so that each entry's pieces stay in the order given.
    std::stable_sort(m_pieces.begin(), m_pieces.end(),
                     [](const PieceSource::Piece& a, const PieceSource::Piece& b) { return a.entry < b.entry; });
    // Reserved for every line of the input; repeated keys and metadata
    // leave part of that unused for the whole compile.
    m_keys.shrink_to_fit();
    m_origins.shrink_to_fit();
    source->m_text = std::move(text);
    source->m_decode = std::move(decode);
    source->m_nameOrigin = std::move(nameOrigin);
    source->m_description = std::move(description);
    source->m_notes = std::move(m_notes);
    source->m_keys = std::move(m_keys);
    source->m_origins = std::move(m_origins);
    // Pieces are grouped in place, so that they are never held twice.
    source->m_firstPiece.assign(1, 0);
    // kept never passes i, so compacting in place never overwrites a piece that is still to be
    // read.
    size_t kept = 0;
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        const PieceSource::Piece piece = m_pieces[i];
        // Only the pieces already kept for the current entry are searched. For example, an entry
        // given (10,5), (10,5), (20,3) keeps 2 pieces.
        const bool repeated = std::any_of(m_pieces.begin() + source->m_firstPiece.back(), m_pieces.begin() + kept,
                                          [&](const PieceSource::Piece& earlier) {
                                              return earlier.offset == piece.offset && earlier.length == piece.length;
                                          });
        if (!repeated) m_pieces[kept++] = piece;
        // Every entry got a piece when its key was first added, so m_firstPiece ends with Count()
        // + 1 values.
        if (i + 1 == m_pieces.size() || m_pieces[i + 1].entry != piece.entry) {
            source->m_firstPiece.push_back(static_cast<uint32_t>(kept));
        }
    }
    m_pieces.resize(kept);
    m_pieces.shrink_to_fit();
    source->m_pieces = std::move(m_pieces);
}

}  // namespace lexbuild
