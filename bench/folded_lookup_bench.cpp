// A lookup that misses on a real dictionary: the folded search with its
// ranked suggestions, beside one FindSimilar over the same keys (both read
// every key). The dictionary is the file LEXSTORE_BENCH_DICTIONARY names,
// by default the GCIDE that scripts/demo.sh compiles.
#include "common/folded_search.h"
#include "general/search_engine_general.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::u16string DictionaryPath() {
    const char* named = std::getenv("LEXSTORE_BENCH_DICTIONARY");
    const std::string path = named != nullptr ? named : "build/native/gcide.dic";
    return std::u16string(path.begin(), path.end());
}

// Words that no key spells: a misspelling, one with punctuation, one with
// accents.
const char16_t* const kMisses[] = {u"acommodate", u"o'clocks", u"\u00FCbermensch"};

struct Opened {
    lexstore::CSearchEngineGeneral engine;
    lexstore::StoreInfo info {};
    bool ok = false;

    Opened() {
        const std::u16string path = DictionaryPath();
        ok = engine.Open(path.c_str(), lexstore::ACCESS_READ) == 0 && engine.GetInfo(&info) == 0;
    }
};

void BM_FindSimilar(benchmark::State& state) {
    Opened opened;
    if (!opened.ok) return state.SkipWithError("no dictionary: set LEXSTORE_BENCH_DICTIONARY");
    std::vector<uint32_t> indexes(10000);
    for (auto _ : state) {
        for (const char16_t* miss : kMisses) {
            int32_t count = static_cast<int32_t>(indexes.size());
            opened.engine.FindSimilar(miss, 0, 1, &count, indexes.data());
            benchmark::DoNotOptimize(count);
        }
    }
}
BENCHMARK(BM_FindSimilar)->Unit(benchmark::kMillisecond);

// As lexquery does it: the keys walked a window of the key area at a time.
void BM_FoldedSearch(benchmark::State& state) {
    Opened opened;
    if (!opened.ok) return state.SkipWithError("no dictionary: set LEXSTORE_BENCH_DICTIONARY");
    for (auto _ : state) {
        for (const char16_t* miss : kMisses) {
            lexstore::tools::FoldedSearcher searcher(miss);
            opened.engine.VisitKeys(0, [&](uint32_t index, std::u16string_view key) {
                searcher.Consider(index, key);
                return true;
            });
            const lexstore::tools::FoldedSearch found = searcher.Result();
            benchmark::DoNotOptimize(found.suggestions.data());
        }
    }
}
BENCHMARK(BM_FoldedSearch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
