/*
 * Drives an open ILexStore through its binary interface the way a host does. DriveHost reads the
 * store's information, then keys and entries at edge and wrapped indexes, then neighbours, then
 * lookups and wildcard or similar-word pages. Address stores take only the given addresses and two
 * patterns. ReadEveryEntry instead demands that every index from 0 to the entry count hand out a
 * key and an entry. Each buffer handed out is read through Touch, then returned with FreeBuffer.
 */
#include "fuzz/host_driver.h"

#include <algorithm>

namespace lexstore::fuzz {
namespace {

lex_char* AsLex(std::u16string& text) { return reinterpret_cast<lex_char*>(text.data()); }
const lex_char* AsLex(const std::u16string& text) { return reinterpret_cast<const lex_char*>(text.c_str()); }

// A buffer the library hands out must hold what it says: reading all of it
// lets the sanitizer see a short or unset one.
uint32_t Touch(const void* buffer, size_t size) {
    uint32_t sum = 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < size; ++i) sum += bytes[i];
    return sum;
}

void Entry(ILexStore& store, uint32_t index) {
    uint32_t tag = 0, total = 0;
    void* out = nullptr;
    // The 3 and 5 passed here are why Touch skips 3 bytes and reads total minus 8.
    if (store.GetEntry(index, &tag, &total, 3, 5, &out) == 0) {
        if (out == nullptr) __builtin_trap();  // success without a buffer
        Touch(static_cast<uint8_t*>(out) + 3, total - 8);
        store.FreeBuffer(out);
    }
}

void FindAndRead(ILexStore& store, std::u16string probe) {
    probe.resize(std::max<size_t>(probe.size(), 16) + 1, u'\0');  // room for an address rewrite
    uint32_t index = 0, match = 0;
    if (store.Find(AsLex(probe), &index, &match) == 0) Entry(store, index);
}

void Page(ILexStore& store, const std::u16string& pattern, uint32_t start, int32_t direction, bool similar) {
    uint32_t indexes[24];
    int32_t count = 24;
    const int32_t result = similar ? store.FindSimilar(AsLex(pattern), start, direction, &count, indexes)
                                   : store.FindWildcard(AsLex(pattern), start, direction, &count, indexes);
    // On success the count must fit the 24-slot buffer, or the store wrote outside it.
    if (result == 0 && (count < 0 || count > 24)) __builtin_trap();
}

}  // namespace

void DriveHost(ILexStore& store, const HostQueries& queries) {
    uint32_t value = 0, count = 0;
    store.GetUserDataSize(&value);
    store.GetMaxEntrySize(&value);
    store.GetMaxKeyLength(&value);
    store.GetExtra(&value);
    store.GetCollationMode(&value);
    store.GetStoreId(&value);
    uint32_t version = 0;
    store.GetVersion(&version);
    store.GetEntryCount(&count);
    uint32_t userDataSize = 0;
    void* userData = nullptr;
    if (store.GetUserData(&userData) == 0 && userData != nullptr && store.GetUserDataSize(&userDataSize) == 0) {
        Touch(userData, userDataSize);
        store.FreeBuffer(userData);
    }
    // Version 0x101 selects the address-only path below, as kVersionIp does in the engine
    // cross-check.
    const bool ip = version == 0x101;

    std::vector<std::u16string> keys;
    // Unsigned arithmetic wraps on small stores: with count 0, count - 1 is 0xFFFFFFFF, so
    // out-of-range indexes are probed alongside the real ones.
    const uint32_t indexes[] = {0, 1, 2, count / 2, count - 2, count - 1, count, 0xFFFFFFFF};
    for (uint32_t index : indexes) {
        lex_char* key = nullptr;
        if (store.GetKey(index, &key) == 0 && key != nullptr) {
            keys.emplace_back(reinterpret_cast<const char16_t*>(key));
            store.FreeBuffer(key);
        }
        Entry(store, index);
    }
    // With count 0, the starts are 0, 0 and 0xFFFFFFFF, so paging also starts outside the store.
    for (uint32_t start : {0u, count / 2, count - 1}) {
        for (int32_t direction : {1, -1}) {
            uint32_t found[24];
            int32_t wanted = 24;
            store.GetNeighbours(start, direction, &wanted, found);
        }
    }
    if (ip) {
        for (const std::u16string& address : queries.addresses) FindAndRead(store, address);
        // A literal prefix would be looked up as an address or host name.
        Page(store, u"*1*", 0, 1, false);
        Page(store, u"?*", count - 1, -1, false);
        return;
    }
    for (const std::u16string& key : keys) {
        FindAndRead(store, key);
        if (key.size() > 1) {
            // The first letter plus "*" pages a wildcard match, and the key minus its first letter
            // searches for similar words.
            Page(store, key.substr(0, 1) + u"*", 0, 1, false);
            Page(store, key.substr(1), 0, 1, true);
        }
    }
    for (const char16_t* probe : {u"", u"a", u"zzzz", u"\uFFFF", u"\u0001"}) FindAndRead(store, probe);
    Page(store, u"*", 0, 1, false);
    Page(store, u"a?*", count - 1, -1, false);
    Page(store, u"wrod", 0, 1, true);
    Page(store, u"w*d", count / 2, -1, true);
}

void ReadEveryEntry(ILexStore& store) {
    uint32_t count = 0;
    if (store.GetEntryCount(&count) != 0) __builtin_trap();
    for (uint32_t index = 0; index < count; ++index) {
        lex_char* key = nullptr;
        // Unlike DriveHost, any failing slot traps, because the file passed its whole-file check.
        if (store.GetKey(index, &key) != 0 || key == nullptr) __builtin_trap();
        store.FreeBuffer(key);
        uint32_t tag = 0, total = 0;
        void* out = nullptr;
        if (store.GetEntry(index, &tag, &total, 3, 5, &out) != 0 || out == nullptr) __builtin_trap();
        Touch(static_cast<uint8_t*>(out) + 3, total - 8);
        store.FreeBuffer(out);
    }
}

}  // namespace lexstore::fuzz
