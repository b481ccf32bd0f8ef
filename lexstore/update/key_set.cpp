#include "update/key_set.h"

namespace lexstore {

// 64-bit FNV-1a over the units, folded to 32 bits.
uint32_t KeySet::Hash(std::u16string_view key) {
    uint64_t hash = 0xCBF29CE484222325u;
    for (const char16_t unit : key) hash = (hash ^ unit) * 0x100000001B3u;
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// The table's index takes the hash's low bits; the summary takes bits of
// the hash multiplied by an odd constant, which spreads them all: the low
// twelve choose the two bits, those above the word.
uint32_t KeySet::SummaryMix(uint32_t hash) { return hash * 0x9E3779B1u; }

uint64_t KeySet::SummaryBits(uint32_t hash) {
    const uint32_t mixed = SummaryMix(hash);
    return uint64_t {1} << (mixed & 63) | uint64_t {1} << (mixed >> 6 & 63);
}

size_t KeySet::SummaryWord(uint32_t hash) const { return (SummaryMix(hash) >> 12) & (m_summary.size() - 1); }

bool KeySet::MayHold(uint32_t hash) const {
    const uint64_t bits = SummaryBits(hash);
    return (m_summary[SummaryWord(hash)] & bits) == bits;
}

void KeySet::Summarize(uint32_t hash) { m_summary[SummaryWord(hash)] |= SummaryBits(hash); }

size_t KeySet::Find(std::u16string_view key, uint32_t hash) const {
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.key == nullptr) return i;
        if (slot.hash == hash && slot.length == key.size() && std::u16string_view(slot.key, slot.length) == key) {
            return i;
        }
    }
}

const char16_t* KeySet::Lookup(std::u16string_view key) const {
    if (m_slots.empty()) return nullptr;
    const uint32_t hash = Hash(key);
    return MayHold(hash) ? m_slots[Find(key, hash)].key : nullptr;
}

void KeySet::Insert(std::u16string_view key) {
    // At most half the slots are ever in use, so every probe ends; a
    // growth leaves a quarter of them live.
    if (2 * (m_used + 1) > m_slots.size()) Rehash(4 * m_live);
    if (key.data() == nullptr) key = u"";  // a null view would read as a never-used slot
    const uint32_t hash = Hash(key);
    Slot& slot = m_slots[Find(key, hash)];
    if (slot.key != nullptr) return;
    slot = Slot {key.data(), static_cast<uint32_t>(key.size()), hash};
    Summarize(hash);
    ++m_live;
    ++m_used;
}

void KeySet::Erase(std::u16string_view key) {
    if (m_slots.empty()) return;
    Slot& slot = m_slots[Find(key, Hash(key))];
    if (slot.key == nullptr) return;
    slot.length = kErased;
    --m_live;
}

void KeySet::Reserve(size_t keys) {
    if (2 * (m_used + keys) > m_slots.size()) Rehash(2 * (m_live + keys) + 1);
}

void KeySet::Clear() {
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_summary.clear();
    m_summary.shrink_to_fit();
    m_live = m_used = 0;
}

void KeySet::Rehash(size_t wanted) {
    size_t capacity = 64;
    while (capacity < wanted) capacity *= 2;
    std::vector<Slot> slots(capacity);
    std::vector<uint64_t> summary(capacity / kSlotsPerSummaryWord);
    m_summary.swap(summary);  // what follows cannot throw
    const size_t mask = capacity - 1;
    for (const Slot& slot : m_slots) {
        if (slot.key == nullptr || slot.length == kErased) continue;
        size_t i = slot.hash & mask;
        while (slots[i].key != nullptr) i = (i + 1) & mask;
        slots[i] = slot;
        Summarize(slot.hash);
    }
    m_slots.swap(slots);
    m_used = m_live;
}

}  // namespace lexstore
