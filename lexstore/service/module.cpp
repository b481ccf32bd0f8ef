#include "service/module.h"

#include <vector>

namespace lexstore {
namespace {

int32_t g_referenceCount = 0;

// Objects in creation order. They are released only together, by the
// Uninitialize that brings the count to zero.
std::vector<LexStore*>& Registry() {
    static std::vector<LexStore*> registry;
    return registry;
}

}  // namespace

int32_t ModuleInitialize() {
    ++g_referenceCount;
    return 0;
}

int32_t ModuleUninitialize() {
    if (g_referenceCount <= 0) return 0;
    if (--g_referenceCount > 0) return 0;
    for (LexStore* store : Registry()) {
        if (store == nullptr) continue;
        store->Close();
        delete store;
    }
    Registry().clear();
    return 0;
}

int32_t ModuleGetService(ILexStore** out) {
    if (out == nullptr) return -2;
    LexStore* store = new (std::nothrow) LexStore;
    if (store == nullptr) return -1;
    try {
        Registry().push_back(store);
    } catch (const std::bad_alloc&) {
        delete store;
        return -1;
    }
    *out = store;
    return 0;
}

size_t RegisteredStoreCount() { return Registry().size(); }

}  // namespace lexstore
