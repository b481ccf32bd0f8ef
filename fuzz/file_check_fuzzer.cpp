// Fuzz target: the whole-file checks behind lexquery verify. Input: a first
// byte choosing the kind, then a compiled dictionary (0), or a 16-bit
// length, that many bytes of store index and the rest as data file (1).
// A dictionary that passes its check must answer the engine's reads of
// every key and entry, hand every entry out through the binary interface,
// and a lookup of each key must find that entry exactly.
#include "fuzz/fuzz_files.h"
#include "fuzz/host_driver.h"
#include "general/dictionary_check.h"
#include "general/search_engine_general.h"
#include "service/module.h"
#include "update/store_check.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void CrossCheckWithEngine(const uint8_t* data, size_t size) {
    using namespace lexstore;
    static const std::string path = fuzz::ScratchPath("checked.dic");
    fuzz::WriteScratch(path, data, size);
    CSearchEngineGeneral engine;
    const std::u16string name = fuzz::Utf16Path(path);
    if (engine.Open(name.c_str(), ACCESS_READ) != LEX_OK) std::abort();
    StoreInfo info {};
    engine.GetInfo(&info);
    const bool ip = info.version == kVersionIp;
    std::vector<uint8_t> content;
    for (uint32_t i = 0; i < info.entryCount; ++i) {
        char16_t key[1024] = {};
        uint32_t keySize = sizeof key;
        uint32_t entrySize = 0, tag = 0;
        if (engine.GetKey(i, nullptr, &keySize) != LEX_OK || keySize > sizeof key) std::abort();
        if (engine.GetKey(i, key, &keySize) != LEX_OK) std::abort();
        if (engine.GetEntry(i, nullptr, &entrySize, &tag) != LEX_OK) std::abort();
        content.assign(entrySize, 0);
        // An address entry whose placeholders cannot take the address is
        // still read whole.
        const LexResult read = engine.GetEntry(i, content.data(), &entrySize, &tag);
        if (read != LEX_OK && !(ip && read == LEX_E_NOTFOUND)) std::abort();
        if (ip) continue;  // lookups there take addresses, not keys
        uint32_t index = 0, match = 0;
        if (engine.Find(key, &index, &match) != LEX_OK || index != i || match != MatchExact) std::abort();
    }
    engine.Close();

    static LexStore* store = new LexStore;
    store->Open(reinterpret_cast<const lex_char*>(name.c_str()), LEXSTORE_ACCESS_READ);
    if (store->IsOpen() != 1) std::abort();
    fuzz::ReadEveryEntry(*store);
    store->Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lexstore;
    if (size < 1) return 0;
    if (data[0] == 0) {
        if (CheckDictionary(data + 1, size - 1).Passed()) CrossCheckWithEngine(data + 1, size - 1);
    } else {
        const fuzz::Parts parts = fuzz::Split(data + 1, size - 1);
        CheckStore(parts.first, parts.firstSize, parts.restSize);
    }
    return 0;
}
