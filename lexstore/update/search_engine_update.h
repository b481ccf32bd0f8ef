#pragma once

#include "search_engine.h"

namespace lexstore {

// The engine for updatable stores (a data file and its index file). Until it
// can read them, it opens nothing and reports every query as "not open".
class CSearchEngineUpdate final : public CSearchEngine {
public:
    LexResult Open(const char16_t* path, uint32_t access) override;
    LexResult Close() override;
    LexResult GetInfo(StoreInfo* info) override;
    LexResult GetUserData(void* buffer, uint32_t* size) override;
    LexResult Find(char16_t* key, uint32_t* index, uint32_t* match) override;
    LexResult GetKey(uint32_t index, char16_t* buffer, uint32_t* size) override;
    LexResult GetEntry(uint32_t index, void* buffer, uint32_t* size, uint32_t* tag) override;
    LexResult GetNeighbours(uint32_t index, int32_t direction, int32_t* count,
                            uint32_t* indexes) override;
    LexResult FindSimilar(const char16_t* query, uint32_t start, int32_t direction,
                          int32_t* count, uint32_t* indexes) override;
    LexResult FindWildcard(const char16_t* pattern, uint32_t start, int32_t direction,
                           int32_t* count, uint32_t* indexes) override;
    LexResult SetUserData(const void* data, uint32_t size) override;
    LexResult AddEntry(const char16_t* key, uint32_t* index, const void* data, uint32_t size,
                       uint32_t tag) override;
    LexResult DeleteEntry(uint32_t index) override;
    LexResult ReplaceEntry(uint32_t index, const void* data, uint32_t size, uint32_t tag) override;
    LexResult Flush() override;
    LexResult Reserved() override;
};

}  // namespace lexstore
