#include "search_engine_update.h"

namespace lexstore {

LexResult CSearchEngineUpdate::Open(const char16_t*, uint32_t) { return LEX_E_INVALIDFILE; }
LexResult CSearchEngineUpdate::Close() { return LEX_OK; }
LexResult CSearchEngineUpdate::GetInfo(StoreInfo*) { return LEX_E_INVALIDFILE; }
LexResult CSearchEngineUpdate::GetUserData(void*, uint32_t*) { return LEX_E_INVALIDFILE; }
LexResult CSearchEngineUpdate::Find(char16_t*, uint32_t*, uint32_t*) { return LEX_E_INVALIDFILE; }
LexResult CSearchEngineUpdate::GetKey(uint32_t, char16_t*, uint32_t*) { return LEX_E_INVALIDFILE; }
LexResult CSearchEngineUpdate::GetEntry(uint32_t, void*, uint32_t*, uint32_t*) {
    return LEX_E_INVALIDFILE;
}
LexResult CSearchEngineUpdate::GetNeighbours(uint32_t, int32_t, int32_t*, uint32_t*) {
    return LEX_E_INVALIDFILE;
}
LexResult CSearchEngineUpdate::FindSimilar(const char16_t*, uint32_t, int32_t, int32_t*,
                                            uint32_t*) {
    return LEX_E_INVALIDFILE;
}
LexResult CSearchEngineUpdate::FindWildcard(const char16_t*, uint32_t, int32_t, int32_t*,
                                             uint32_t*) {
    return LEX_E_INVALIDFILE;
}
LexResult CSearchEngineUpdate::SetUserData(const void*, uint32_t) { return LEX_E_INVALIDFILE; }
LexResult CSearchEngineUpdate::AddEntry(const char16_t*, uint32_t*, const void*, uint32_t,
                                         uint32_t) {
    return LEX_E_INVALIDFILE;
}
LexResult CSearchEngineUpdate::DeleteEntry(uint32_t) { return LEX_E_INVALIDFILE; }
LexResult CSearchEngineUpdate::ReplaceEntry(uint32_t, const void*, uint32_t, uint32_t) {
    return LEX_E_INVALIDFILE;
}
LexResult CSearchEngineUpdate::Flush() { return LEX_E_INVALIDFILE; }
LexResult CSearchEngineUpdate::Reserved() { return LEX_E_INVALIDFILE; }

}  // namespace lexstore
