// Fuzz target: an updatable store (its index file and its data file) opened
// read-only and queried as a host does. Input: a 16-bit length, that many
// bytes of index file, the rest data file.
#include "fuzz/fuzz_files.h"
#include "fuzz/host_driver.h"
#include "service/module.h"
#include "update/store_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lexstore;
    static const std::string dataPath = fuzz::ScratchPath("store.dat");
    static const std::string indexPath = fuzz::ScratchPath("store.IDX");
    static LexStore* store = new LexStore;
    const fuzz::Parts parts = fuzz::Split(data, size);
    fuzz::WriteScratch(indexPath, parts.first, parts.firstSize);
    fuzz::WriteScratch(dataPath, parts.rest, parts.restSize);
    const std::u16string name = fuzz::Utf16Path(dataPath);
    store->Open(reinterpret_cast<const lex_char*>(name.c_str()), LEXSTORE_ACCESS_READ);
    if (store->IsOpen() == 1) {
        fuzz::DriveHost(*store, {});
        if (CheckStore(parts.first, parts.firstSize, parts.restSize).Passed()) fuzz::ReadEveryEntry(*store);
    }
    store->Close();
    return 0;
}
