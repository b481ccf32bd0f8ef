#pragma once

#include <cstdint>

namespace lexstore {

// The header information of an open dictionary or store.
struct StoreInfo {
    uint32_t storeId;
    // version and subVersion are adjacent: GetVersion reports them as one
    // word, version in the low half.
    uint16_t version;
    uint16_t subVersion;
    uint32_t collationMode;
    uint32_t extra;
    uint32_t entryCount;
    uint32_t maxKeyLength;  // characters
    uint32_t maxEntrySize;  // bytes
    uint32_t userDataSize;  // bytes
};
static_assert(sizeof(StoreInfo) == 32, "StoreInfo is a 32-byte record");

}  // namespace lexstore
