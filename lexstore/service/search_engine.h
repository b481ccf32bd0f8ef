#pragma once

#include "service/result_codes.h"
#include "service/store_info.h"

#include <cstdint>

namespace lexstore {

// The operations both dictionary engines implement, in slot order. Sizes are
// in bytes; a null buffer asks for the size. Index lists take their capacity
// in through count and give the number written back through it.
class CSearchEngine {
public:
    virtual LexResult Open(const char16_t* path, uint32_t access) = 0;
    virtual LexResult Close() = 0;
    virtual LexResult GetInfo(StoreInfo* info) = 0;
    virtual LexResult GetUserData(void* buffer, uint32_t* size) = 0;
    // For IP-address dictionaries the key is rewritten, so it is writable.
    virtual LexResult Find(char16_t* key, uint32_t* index, uint32_t* match) = 0;
    virtual LexResult GetKey(uint32_t index, char16_t* buffer, uint32_t* size) = 0;
    virtual LexResult GetEntry(uint32_t index, void* buffer, uint32_t* size, uint32_t* tag) = 0;
    virtual LexResult GetNeighbours(uint32_t index, int32_t direction, int32_t* count,
                                    uint32_t* indexes) = 0;
    virtual LexResult FindSimilar(const char16_t* query, uint32_t start, int32_t direction,
                                  int32_t* count, uint32_t* indexes) = 0;
    virtual LexResult FindWildcard(const char16_t* pattern, uint32_t start, int32_t direction,
                                   int32_t* count, uint32_t* indexes) = 0;
    virtual LexResult SetUserData(const void* data, uint32_t size) = 0;
    virtual LexResult AddEntry(const char16_t* key, uint32_t* index, const void* data,
                               uint32_t size, uint32_t tag) = 0;
    virtual LexResult DeleteEntry(uint32_t index) = 0;
    virtual LexResult ReplaceEntry(uint32_t index, const void* data, uint32_t size,
                                   uint32_t tag) = 0;
    virtual LexResult Flush() = 0;
    virtual LexResult Reserved() = 0;
    virtual ~CSearchEngine() = default;
};

}  // namespace lexstore
