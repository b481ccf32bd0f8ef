// The library's exported functions, by their plain C names.
#define LEXSTORE_BUILDING
#include "lexstore.h"

#include "module.h"

extern "C" {

LEXSTORE_EXPORT int32_t Initialize(void) { return lexstore::ModuleInitialize(); }

LEXSTORE_EXPORT int32_t Uninitialize(void) { return lexstore::ModuleUninitialize(); }

LEXSTORE_EXPORT int32_t GetService(ILexStore** out) { return lexstore::ModuleGetService(out); }

}
