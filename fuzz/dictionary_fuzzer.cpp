// Fuzz target: a compiled dictionary file, opened and queried as a host does.
#include "fuzz/fuzz_files.h"
#include "fuzz/host_driver.h"
#include "general/dictionary_check.h"
#include "service/module.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lexstore;
    static const std::string path = fuzz::ScratchPath("input.dic");
    static LexStore* store = new LexStore;  // kept, as a host keeps its objects
    fuzz::WriteScratch(path, data, size);
    const std::u16string name = fuzz::Utf16Path(path);
    store->Open(reinterpret_cast<const lex_char*>(name.c_str()), LEXSTORE_ACCESS_READ);
    if (store->IsOpen() == 1) {
        fuzz::DriveHost(*store, fuzz::HostQueries {{u"0.0.0.0", u"10.20.30.40", u"255.255.255.255"}});
        if (CheckDictionary(data, size).Passed()) fuzz::ReadEveryEntry(*store);
    }
    store->Close();
    return 0;
}
