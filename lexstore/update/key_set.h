// A set of keys held elsewhere, for the duplicate check of every add and
// for lookups: an open-addressing table of views, with each key's hash
// kept beside it so that most probes compare no units, and in front of the
// table a summary of the hashes small enough to stay in the processor's
// caches, which turns most absent keys away without touching the table.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace lexstore {

class KeySet {
public:
    bool Contains(std::u16string_view key) const { return Lookup(key) != nullptr; }
    // The units of the key in the set that equals key; null when there is none.
    const char16_t* Lookup(std::u16string_view key) const;
    // The key's units must stay where they are while it is in the set. A
    // key already there is not added again. Throws std::bad_alloc, leaving
    // the set as it was, when the table cannot grow.
    void Insert(std::u16string_view key);
    void Erase(std::u16string_view key);
    // Room for this many more keys without growing. Throws std::bad_alloc,
    // leaving the set as it was.
    void Reserve(size_t keys);
    void Clear();
    size_t Size() const { return m_live; }

private:
    // A key was here: probes go on past the slot. No key is this long.
    static constexpr uint32_t kErased = UINT32_MAX;

    struct Slot {
        const char16_t* key = nullptr;  // null: never used
        uint32_t length = 0;            // or kErased
        uint32_t hash = 0;
    };

    static uint32_t Hash(std::u16string_view key);
    // Two bits of one summary word stand for a hash; a key whose two bits
    // are not both set is not in the set. Erasing leaves the bits.
    static uint32_t SummaryMix(uint32_t hash);
    static uint64_t SummaryBits(uint32_t hash);
    size_t SummaryWord(uint32_t hash) const;
    bool MayHold(uint32_t hash) const;
    void Summarize(uint32_t hash);
    // The slot that holds key, or the first never-used slot of its probe.
    size_t Find(std::u16string_view key, uint32_t hash) const;
    void Rehash(size_t capacity);

    std::vector<Slot> m_slots;  // a power of two long, or empty
    static constexpr size_t kSlotsPerSummaryWord = 16;  // four bits a slot
    std::vector<uint64_t> m_summary;
    size_t m_live = 0;
    size_t m_used = 0;  // live and erased slots
};

}  // namespace lexstore
