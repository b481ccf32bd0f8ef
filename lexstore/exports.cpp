// The library's exported functions, by their plain C names. Nothing thrown
// inside may reach the host: an exception becomes the function's failure.
#define LEXSTORE_BUILDING
#include "lexstore.h"

#include "service/module.h"

extern "C" {

LEXSTORE_EXPORT int32_t Initialize(void) {
    return lexstore::Guarded(0, [] { return lexstore::ModuleInitialize(); });
}

LEXSTORE_EXPORT int32_t Uninitialize(void) {
    return lexstore::Guarded(0, [] { return lexstore::ModuleUninitialize(); });
}

LEXSTORE_EXPORT int32_t GetService(ILexStore** out) {
    return lexstore::Guarded(-1, [out] { return lexstore::ModuleGetService(out); });
}

}
