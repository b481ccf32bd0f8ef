// Fuzz target: an IP-address dictionary, looked up at the edges of the
// ranges its file names (whatever the range block holds) and elsewhere.
#include "format/byte_order.h"
#include "format/dictionary_format.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/host_driver.h"
#include "general/dictionary_check.h"
#include "service/module.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::u16string Dotted(uint32_t address) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        text += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) text += '.';
    }
    return std::u16string(text.begin(), text.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lexstore;
    static const std::string path = fuzz::ScratchPath("input.dic");
    static LexStore* store = new LexStore;
    fuzz::WriteScratch(path, data, size);
    const std::u16string name = fuzz::Utf16Path(path);
    store->Open(reinterpret_cast<const lex_char*>(name.c_str()), LEXSTORE_ACCESS_READ);
    if (store->IsOpen() == 1) {
        fuzz::HostQueries queries {{u"0.0.0.0", u"255.255.255.255"}};
        // The range starts as the file gives them, and their neighbours.
        const uint32_t mainSize = size >= kHeaderSize ? ReadU32LE(data + 4) : 0;
        for (uint64_t at = uint64_t {mainSize} + kRangeStartsOffset; at + 4 <= size && queries.addresses.size() < 12;
             at += 4) {
            const uint32_t start = ReadU32LE(data + at);
            queries.addresses.push_back(Dotted(start));
            queries.addresses.push_back(Dotted(start - 1));
        }
        fuzz::DriveHost(*store, queries);
        if (CheckDictionary(data, size).Passed()) fuzz::ReadEveryEntry(*store);
    }
    store->Close();
    return 0;
}
