// Fuzz target: an updatable store opened for writing, edited, flushed and
// opened again. Input: a 16-bit length and that many bytes of index file, a
// 16-bit length and that many bytes of data file, then the edits, one byte
// each plus what they take. Whatever the files held, every entry added and
// flushed must read back as it was written.
#include "fuzz/fuzz_files.h"
#include "update/search_engine_update.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using namespace lexstore;

// Keys from a small alphabet, so that they meet: letters in both cases, an
// ignorable character and one beyond Latin-1.
std::u16string MakeKey(const uint8_t*& at, const uint8_t* end) {
    static const char16_t kAlphabet[] = u"aAbB\u0001\u00E9\u4E00z";
    std::u16string key;
    const size_t length = at < end ? *at++ % 6 : 0;
    for (size_t i = 0; i < length && at < end; ++i) key += kAlphabet[*at++ % 8];
    return key;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "store_edit_fuzzer: %s\n", what);
    std::abort();
}

struct Expected {
    std::string data;
    uint32_t tag;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static const std::string dataPath = fuzz::ScratchPath("edit.dat");
    static const std::string indexPath = fuzz::ScratchPath("edit.IDX");
    static CSearchEngineUpdate* engine = new CSearchEngineUpdate;  // holds the shared comparator
    const fuzz::Parts index = fuzz::Split(input, size);
    const fuzz::Parts data = fuzz::Split(index.rest, index.restSize);
    std::remove((indexPath + "-journal").c_str());
    fuzz::WriteScratch(indexPath, index.first, index.firstSize);
    fuzz::WriteScratch(dataPath, data.first, data.firstSize);
    const std::u16string path = fuzz::Utf16Path(dataPath);
    if (engine->Open(path.c_str(), 0xC0000000) != LEX_OK) return 0;

    std::map<uint32_t, std::pair<std::u16string, Expected>> added;  // by index
    const uint8_t* at = data.rest;
    const uint8_t* end = data.rest + data.restSize;
    uint32_t serial = 0;
    while (at < end) {
        const uint8_t op = *at++;
        const uint32_t target = at < end ? *at++ : 0;
        const std::string text = "entry " + std::to_string(serial++);
        const auto bytes = static_cast<uint32_t>(text.size());
        switch (op % 5) {
        case 0: {
            const std::u16string key = MakeKey(at, end);
            uint32_t where = 0;
            // An empty key is how the format marks a deleted record: such
            // an entry is gone as soon as it is added.
            if (engine->AddEntry(key.c_str(), &where, text.data(), bytes, op) == LEX_OK && !key.empty()) {
                added[where] = {key, {text, op}};
            }
            break;
        }
        case 1:
            if (engine->DeleteEntry(target) == LEX_OK) added.erase(target);
            break;
        case 2:
            if (engine->ReplaceEntry(target, text.data(), bytes, op) == LEX_OK && added.count(target) != 0) {
                added[target].second = {text, op};
            }
            break;
        case 3: engine->SetUserData(text.data(), bytes); break;
        default: engine->Flush(); break;
        }
        if (!engine->BrokenInvariant().empty()) Fail(engine->BrokenInvariant().c_str());
    }
    const bool flushed = engine->Flush() == LEX_OK;
    engine->Close();
    if (!flushed) return 0;

    CSearchEngineUpdate reader;
    if (reader.Open(path.c_str(), 0x80000000) != LEX_OK) Fail("a flushed store does not load");
    for (const auto& [where, entry] : added) {
        std::u16string probe = entry.first;
        uint32_t found = 0, match = 0, length = 0, tag = 0;
        if (reader.Find(probe.data(), &found, &match) != LEX_OK || match != MatchExact) Fail("an added key is lost");
        if (reader.GetEntry(found, nullptr, &length, &tag) != LEX_OK) Fail("an added entry has no size");
        std::string back(length, '\0');
        if (reader.GetEntry(found, back.data(), &length, &tag) != LEX_OK) Fail("an added entry does not read");
        if (back != entry.second.data || tag != entry.second.tag) Fail("an added entry reads back otherwise");
    }
    return 0;
}
