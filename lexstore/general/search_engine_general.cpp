#include "search_engine_general.h"

namespace lexstore {

LexResult CSearchEngineGeneral::Open(const char16_t*, uint32_t) { return LEX_E_INVALIDFILE; }
LexResult CSearchEngineGeneral::Close() { return LEX_OK; }
LexResult CSearchEngineGeneral::GetInfo(StoreInfo*) { return LEX_E_INVALIDFILE; }
LexResult CSearchEngineGeneral::GetUserData(void*, uint32_t*) { return LEX_E_INVALIDFILE; }
LexResult CSearchEngineGeneral::Find(char16_t*, uint32_t*, uint32_t*) { return LEX_E_INVALIDFILE; }
LexResult CSearchEngineGeneral::GetKey(uint32_t, char16_t*, uint32_t*) { return LEX_E_INVALIDFILE; }
LexResult CSearchEngineGeneral::GetEntry(uint32_t, void*, uint32_t*, uint32_t*) {
    return LEX_E_INVALIDFILE;
}
LexResult CSearchEngineGeneral::GetNeighbours(uint32_t, int32_t, int32_t*, uint32_t*) {
    return LEX_E_INVALIDFILE;
}
LexResult CSearchEngineGeneral::FindSimilar(const char16_t*, uint32_t, int32_t, int32_t*,
                                            uint32_t*) {
    return LEX_E_INVALIDFILE;
}
LexResult CSearchEngineGeneral::FindWildcard(const char16_t*, uint32_t, int32_t, int32_t*,
                                             uint32_t*) {
    return LEX_E_INVALIDFILE;
}
LexResult CSearchEngineGeneral::SetUserData(const void*, uint32_t) { return LEX_E_INVALIDFILE; }
LexResult CSearchEngineGeneral::AddEntry(const char16_t*, uint32_t*, const void*, uint32_t,
                                         uint32_t) {
    return LEX_E_INVALIDFILE;
}
LexResult CSearchEngineGeneral::DeleteEntry(uint32_t) { return LEX_E_INVALIDFILE; }
LexResult CSearchEngineGeneral::ReplaceEntry(uint32_t, const void*, uint32_t, uint32_t) {
    return LEX_E_INVALIDFILE;
}
LexResult CSearchEngineGeneral::Flush() { return LEX_E_INVALIDFILE; }
LexResult CSearchEngineGeneral::Reserved() { return LEX_E_INVALIDFILE; }

}  // namespace lexstore
