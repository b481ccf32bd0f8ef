// Lookups on a compiled dictionary of 500,000 keys with 50 to 400 bytes of
// text each, beside a binary search over the same sorted keys in memory (the
// practical limit) and an indexed SQLite table holding the same data (what an
// application would otherwise use). Random lookups run per kind of probe:
// exact keys, keys with their letters' case changed at random, keys that do
// not exist, and the mix of 80% changed and 20% absent keys; beside the time
// they report the blocks the cache loads per lookup by the area they hold and
// the file's size. Heap allocations per lookup are reported as a counter.
#include "collation/string_compare.h"
#include "format/byte_order.h"
#include "format/compressor.h"
#include "format/dictionary_format.h"
#include "general/search_engine_general.h"
#include "lexbuild/dictionary_writer.h"
#include "support/counting_files.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

std::atomic<uint64_t> g_allocations {0};

}  // namespace

void* operator new(size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using lexstore::CSearchEngineGeneral;

constexpr size_t kKeyCount = 500000;

// The kinds of random probe, each a list of 10,000 keys.
enum class Probes { Exact, CaseChanged, Absent, Mix };

constexpr size_t kProbeCount = 10000;

// A key with the case of each of its letters A to Z turned over at random,
// at least one of them.
std::u16string ChangeCase(std::u16string key, std::mt19937& random) {
    bool changed = false;
    for (size_t i = 0; i < key.size() || !changed; ++i) {
        char16_t& unit = key[i % key.size()];
        const bool letter = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
        if (letter && (random() % 2 == 0 || (i >= key.size() && !changed))) {
            unit = static_cast<char16_t>(unit ^ 0x20);
            changed = true;
        }
    }
    return key;
}

std::u16string Folded(std::u16string key) {
    for (char16_t& unit : key) {
        if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + 32);
    }
    return key;
}

std::u16string RandomKey(std::mt19937& random) {
    std::u16string key;
    const size_t length = 3 + random() % 10;
    for (size_t i = 0; i < length; ++i) key += static_cast<char16_t>(u'a' + random() % 26);
    if (random() % 8 == 0) key[0] = static_cast<char16_t>(key[0] - 32);
    return key;
}

struct Fixture {
    lexstore::testing::TempDir dir;
    std::vector<std::u16string> keys;    // in file order
    std::vector<std::vector<uint8_t>> contents;  // in file order
    std::vector<std::u16string> probes;  // keys in random order
    std::vector<std::u16string> caseChanged, absent, mix;
    std::u16string path;
    std::string sqlitePath;
    uint64_t fileSize = 0;

    const std::vector<std::u16string>& Of(Probes kind) const {
        switch (kind) {
        case Probes::Exact: return probes;
        case Probes::CaseChanged: return caseChanged;
        case Probes::Absent: return absent;
        case Probes::Mix: return mix;
        }
        return probes;
    }

    Fixture() {
        std::mt19937 random(42);
        std::vector<lexbuild::SourceEntry> entries;
        std::vector<std::u16string> unique;
        {
            std::vector<std::u16string> raw;
            while (raw.size() < kKeyCount * 11 / 10) raw.push_back(RandomKey(random));
            std::sort(raw.begin(), raw.end());
            raw.erase(std::unique(raw.begin(), raw.end()), raw.end());
            raw.resize(kKeyCount);
            unique = raw;
        }
        // The text names the key and other headwords, as definitions do,
        // 25 to 200 units of it.
        for (const std::u16string& key : unique) {
            lexbuild::SourceEntry entry {key, 0, {}};
            std::u16string text = u"The meaning of " + key + u", as in";
            const size_t units = 25 + random() % 176;
            while (text.size() < units) text += u" " + unique[random() % unique.size()];
            text.resize(units);
            for (char16_t unit : text) {
                entry.content.push_back(static_cast<uint8_t>(unit));
                entry.content.push_back(static_cast<uint8_t>(unit >> 8));
            }
            entries.push_back(std::move(entry));
        }
        std::vector<uint8_t> file;
        std::string error;
        // BENCH_BLOCK_SIZE and BENCH_CODEC compare layouts; the compiler's
        // defaults otherwise.
        lexbuild::BuildOptions options;
        if (const char* blockSize = std::getenv("BENCH_BLOCK_SIZE")) {
            options.blockSize = static_cast<uint32_t>(std::atoi(blockSize));
        }
        if (const char* codec = std::getenv("BENCH_CODEC")) options.codec = static_cast<uint32_t>(std::atoi(codec));
        if (!lexbuild::BuildDictionary(entries, options, &file, &error)) std::abort();
        fileSize = file.size();
        path = dir.WriteFile("bench.dic", std::string(file.begin(), file.end()));
        // BENCH_KEEP_FILE names where a copy of the dictionary goes, to be
        // looked at after the run.
        if (const char* keep = std::getenv("BENCH_KEEP_FILE")) {
            std::ofstream(keep, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                        static_cast<std::streamsize>(file.size()));
        }

        lexstore::CStringCompareCRT folding;
        std::vector<size_t> byKey(entries.size());
        for (size_t i = 0; i < byKey.size(); ++i) byKey[i] = i;
        std::sort(byKey.begin(), byKey.end(), [&](size_t a, size_t b) {
            const int32_t order = folding.Compare(entries[a].key.c_str(), entries[b].key.c_str());
            return order != 0 ? order < 0 : entries[a].key < entries[b].key;
        });
        for (const size_t i : byKey) {
            keys.push_back(entries[i].key);
            contents.push_back(entries[i].content);
        }
        probes = unique;
        std::shuffle(probes.begin(), probes.end(), random);
        probes.resize(kProbeCount);
        for (const std::u16string& probe : probes) caseChanged.push_back(ChangeCase(probe, random));
        std::unordered_set<std::u16string> folded;
        for (const std::u16string& key : unique) folded.insert(Folded(key));
        while (absent.size() < kProbeCount) {
            std::u16string key = RandomKey(random);
            if (folded.count(Folded(key)) == 0) absent.push_back(std::move(key));
        }
        for (size_t i = 0; i < kProbeCount; ++i) {
            mix.push_back(i % 5 == 4 ? absent[(i * 7) % kProbeCount] : caseChanged[i]);
        }

        sqlitePath = (dir.Path() / "bench.sqlite").string();
        sqlite3* db = nullptr;
        sqlite3_open(sqlitePath.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE entries(key TEXT NOT NULL, data BLOB NOT NULL);"
                         "BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO entries VALUES(?, ?)", -1, &insert, nullptr);
        for (const lexbuild::SourceEntry& entry : entries) {
            sqlite3_bind_text16(insert, 1, entry.key.c_str(), static_cast<int>(2 * entry.key.size()), SQLITE_STATIC);
            sqlite3_bind_blob(insert, 2, entry.content.data(), static_cast<int>(entry.content.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT; CREATE INDEX by_key ON entries(key COLLATE NOCASE);", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void ReportAllocations(benchmark::State& state, uint64_t before) {
    state.counters["allocs/op"] = benchmark::Counter(
        static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations()));
}

// Warm: one probe again and again, every block it needs in the cache.
void BM_FindWarm(benchmark::State& state) {
    Fixture& f = Shared();
    CSearchEngineGeneral engine;
    engine.Open(f.path.c_str(), lexstore::ACCESS_READ);
    std::u16string probe = f.probes[0];
    uint32_t index = 0, match = 0;
    engine.Find(probe.data(), &index, &match);
    const uint64_t before = g_allocations;
    for (auto _ : state) {
        engine.Find(probe.data(), &index, &match);
        benchmark::DoNotOptimize(index);
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Where each block of a dictionary lies in its file: block i from starts[i]
// up to starts[i + 1].
std::vector<uint64_t> StoredBlockStarts(const std::vector<uint8_t>& file, const lexstore::DictionaryHeader& header) {
    const uint64_t base = header.ImageBase();
    const uint64_t count = (header.logicalEnd - base + header.blockSize - 1) / header.blockSize;
    std::vector<uint64_t> starts {base + 4 * count};
    for (uint64_t i = 0; i < count; ++i) {
        starts.push_back(starts.back() + lexstore::ReadU32LE(file.data() + base + 4 * i));
    }
    return starts;
}

// The time libdeflate takes per block for the given blocks, inflated in
// turn into eight buffers as the cache's slots take them.
double InflateSecondsPerBlock(const std::vector<uint8_t>& file, const lexstore::DictionaryHeader& header,
                              const std::vector<uint64_t>& starts, const std::vector<uint64_t>& blocks) {
    std::unique_ptr<lexstore::CCompressor> codec = lexstore::MakeCompressor(header.codec);
    std::vector<std::vector<uint8_t>> slots(lexstore::kCacheSlots, std::vector<uint8_t>(header.blockSize));
    constexpr int kPasses = 3;
    const auto began = std::chrono::steady_clock::now();
    for (int pass = 0; pass < kPasses; ++pass) {
        size_t slot = 0;
        for (const uint64_t i : blocks) {
            std::vector<uint8_t>& out = slots[slot++ % slots.size()];
            uint32_t size = header.blockSize;
            codec->Decompress(file.data() + starts[i], static_cast<uint32_t>(starts[i + 1] - starts[i]), out.data(),
                              &size);
            benchmark::DoNotOptimize(out.data());
        }
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - began;
    return spent.count() / static_cast<double>(kPasses * std::max<size_t>(blocks.size(), 1));
}

// libdeflate's time per block, averaged over every block of the file and
// over the blocks that lookups of the probes make the cache load, in the
// order they load them. Key-area and tree blocks, which lookups load, take
// longer than the file's average.
struct InflateTimes {
    double perFileBlock = 0;
    double perLoadedBlock = 0;
};

InflateTimes MeasureInflation(const std::u16string& path, const std::vector<std::u16string>& probes) {
    std::vector<uint64_t> loadedAt;
    {
        lexstore::testing::CountingFiles files;
        CSearchEngineGeneral engine({files});
        engine.Open(path.c_str(), lexstore::ACCESS_READ);
        files.NoteOffsets();
        uint32_t index = 0, match = 0;
        for (std::u16string probe : probes) engine.Find(probe.data(), &index, &match);
        loadedAt = files.Offsets();
    }
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const lexstore::DictionaryHeader header = lexstore::ParseHeader(file.data());
    const std::vector<uint64_t> starts = StoredBlockStarts(file, header);
    std::vector<uint64_t> everyBlock(starts.size() - 1);
    for (uint64_t i = 0; i < everyBlock.size(); ++i) everyBlock[i] = i;
    std::vector<uint64_t> loaded;
    for (const uint64_t offset : loadedAt) {
        const auto at = std::lower_bound(starts.begin(), starts.end() - 1, offset);
        if (at != starts.end() - 1 && *at == offset) loaded.push_back(static_cast<uint64_t>(at - starts.begin()));
    }
    return {InflateSecondsPerBlock(file, header, starts, everyBlock),
            InflateSecondsPerBlock(file, header, starts, loaded)};
}

// The areas of the logical image, in the order the counters name them.
constexpr const char* kAreaNames[] = {"tree", "buckets", "entry_table", "entry_data"};

// What one lookup made the cache load, per area of the image; a block is
// counted for the area its first byte belongs to, or the area that begins
// in it when its first byte lies in none.
struct LoadsPerLookup {
    double byArea[4] = {0, 0, 0, 0};
    double total = 0;
};

LoadsPerLookup CountLoads(const std::u16string& path, const std::vector<std::u16string>& probes, bool withEntry) {
    std::vector<uint64_t> loadedAt;
    {
        lexstore::testing::CountingFiles files;
        CSearchEngineGeneral engine({files});
        engine.Open(path.c_str(), lexstore::ACCESS_READ);
        files.NoteOffsets();
        uint32_t index = 0, match = 0, tag = 0;
        std::vector<uint8_t> content(4096);
        for (std::u16string probe : probes) {
            engine.Find(probe.data(), &index, &match);
            uint32_t size = static_cast<uint32_t>(content.size());
            if (withEntry) engine.GetEntry(index, content.data(), &size, &tag);
        }
        loadedAt = files.Offsets();
    }
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const lexstore::DictionaryHeader header = lexstore::ParseHeader(file.data());
    const std::vector<uint64_t> starts = StoredBlockStarts(file, header);
    const struct {
        uint64_t start, size;
    } areas[] = {{header.treeStart, header.treeSize},
                 {header.keyAreaStart, header.keyAreaSize},
                 {header.entryTableStart, header.entryTableSize},
                 {header.dataAreaStart, header.dataAreaSize}};
    LoadsPerLookup loads;
    for (const uint64_t offset : loadedAt) {
        const auto at = std::lower_bound(starts.begin(), starts.end() - 1, offset);
        if (at == starts.end() - 1 || *at != offset) continue;
        const uint64_t first = header.ImageBase() + static_cast<uint64_t>(at - starts.begin()) * header.blockSize;
        const uint64_t end = first + header.blockSize;
        for (size_t area = 0; area < 4; ++area) {
            const bool holdsFirst = first >= areas[area].start && first < areas[area].start + areas[area].size;
            bool beginsInside = areas[area].start >= first && areas[area].start < end && areas[area].size > 0;
            for (size_t other = 0; other < 4 && beginsInside; ++other) {
                beginsInside = !(first >= areas[other].start && first < areas[other].start + areas[other].size);
            }
            if (holdsFirst || beginsInside) {
                ++loads.byArea[area];
                break;
            }
        }
        ++loads.total;
    }
    for (double& count : loads.byArea) count /= static_cast<double>(probes.size());
    loads.total /= static_cast<double>(probes.size());
    return loads;
}

void ReportLoads(benchmark::State& state, const Fixture& f, const std::vector<std::u16string>& probes,
                 bool withEntry) {
    const LoadsPerLookup loads = CountLoads(f.path, probes, withEntry);
    state.counters["blocks/op"] = loads.total;
    for (size_t area = 0; area < 4; ++area) state.counters[kAreaNames[area]] = loads.byArea[area];
    state.counters["file_MB"] = static_cast<double>(f.fileSize) / 1e6;
}

// Random probes over the whole dictionary: most lookups inflate a block.
// Beside the time per lookup it reports the blocks the cache loaded per
// lookup, in all and per area, libdeflate's time per block (the file's
// average and the loaded blocks') and the limit: 1.3 times what inflating
// the loaded blocks costs.
void BM_FindRandom(benchmark::State& state, Probes kind) {
    Fixture& f = Shared();
    CSearchEngineGeneral engine;
    engine.Open(f.path.c_str(), lexstore::ACCESS_READ);
    const std::vector<std::u16string>& probes = f.Of(kind);
    std::vector<std::u16string> work = probes;
    size_t next = 0;
    uint32_t index = 0, match = 0;
    const uint64_t before = g_allocations;
    for (auto _ : state) {
        // The engine may write over the probe (IP dictionaries do), so it
        // gets a copy; the copies are made before the clock runs.
        engine.Find(work[next].data(), &index, &match);
        benchmark::DoNotOptimize(index);
        next = (next + 1) % work.size();
    }
    ReportAllocations(state, before);
    ReportLoads(state, f, probes, false);
    const InflateTimes inflate = MeasureInflation(f.path, probes);
    state.counters["inflate_us/block"] = inflate.perFileBlock * 1e6;
    state.counters["inflate_us/loaded"] = inflate.perLoadedBlock * 1e6;
    state.counters["limit_us/op"] = 1.3 * state.counters["blocks/op"].value * inflate.perLoadedBlock * 1e6;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Find, then the content of the entry it answers.
void BM_FindAndGetEntryRandom(benchmark::State& state, Probes kind) {
    Fixture& f = Shared();
    CSearchEngineGeneral engine;
    engine.Open(f.path.c_str(), lexstore::ACCESS_READ);
    const std::vector<std::u16string>& probes = f.Of(kind);
    std::vector<std::u16string> work = probes;
    std::vector<uint8_t> content(4096);
    size_t next = 0;
    uint32_t index = 0, match = 0, tag = 0;
    const uint64_t before = g_allocations;
    for (auto _ : state) {
        engine.Find(work[next].data(), &index, &match);
        uint32_t size = static_cast<uint32_t>(content.size());
        engine.GetEntry(index, content.data(), &size, &tag);
        benchmark::DoNotOptimize(content.data());
        next = (next + 1) % work.size();
    }
    ReportAllocations(state, before);
    ReportLoads(state, f, probes, true);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_GetKeyAndEntryRandom(benchmark::State& state) {
    Fixture& f = Shared();
    CSearchEngineGeneral engine;
    engine.Open(f.path.c_str(), lexstore::ACCESS_READ);
    std::mt19937 random(1);
    char16_t key[64];
    uint8_t text[512];
    const uint64_t before = g_allocations;
    for (auto _ : state) {
        const uint32_t index = random() % kKeyCount;
        uint32_t size = sizeof key, tag = 0;
        engine.GetKey(index, key, &size);
        size = sizeof text;
        engine.GetEntry(index, text, &size, &tag);
        benchmark::DoNotOptimize(text);
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// The first key not sorting before the probe ignoring case, in memory; with
// withEntry its content is copied out as GetEntry would.
void BM_BinarySearchInMemory(benchmark::State& state, Probes kind, bool withEntry) {
    Fixture& f = Shared();
    lexstore::CStringCompareCRT folding;
    const std::vector<std::u16string>& probes = f.Of(kind);
    std::vector<uint8_t> content(4096);
    size_t next = 0;
    for (auto _ : state) {
        const std::u16string& probe = probes[next];
        auto found = std::lower_bound(f.keys.begin(), f.keys.end(), probe,
                                      [&](const std::u16string& a, const std::u16string& b) {
                                          return folding.Compare(a.c_str(), b.c_str()) < 0;
                                      });
        if (found == f.keys.end()) --found;
        if (withEntry) {
            const std::vector<uint8_t>& text = f.contents[static_cast<size_t>(found - f.keys.begin())];
            std::memcpy(content.data(), text.data(), text.size());
            benchmark::DoNotOptimize(content.data());
        }
        benchmark::DoNotOptimize(found);
        next = (next + 1) % probes.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// The same question put to SQLite: the first key not sorting before the
// probe ignoring case, through the index; with withEntry its content too.
void BM_SqliteIndexedLookup(benchmark::State& state, Probes kind, bool withEntry) {
    Fixture& f = Shared();
    sqlite3* db = nullptr;
    sqlite3_open_v2(f.sqlitePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db,
                       withEntry ? "SELECT rowid, data FROM entries WHERE key >= ? COLLATE NOCASE "
                                   "ORDER BY key COLLATE NOCASE LIMIT 1"
                                 : "SELECT rowid FROM entries WHERE key >= ? COLLATE NOCASE "
                                   "ORDER BY key COLLATE NOCASE LIMIT 1",
                       -1, &select, nullptr);
    const std::vector<std::u16string>& probes = f.Of(kind);
    size_t next = 0;
    for (auto _ : state) {
        const std::u16string& probe = probes[next];
        sqlite3_bind_text16(select, 1, probe.c_str(), static_cast<int>(2 * probe.size()), SQLITE_STATIC);
        if (sqlite3_step(select) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(select, 0));
            if (withEntry) benchmark::DoNotOptimize(sqlite3_column_blob(select, 1));
        }
        sqlite3_reset(select);
        next = (next + 1) % probes.size();
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Wall-clock and processor time of some work, averaged over its passes as
// the benchmark's own figures are.
struct Spent {
    double wall = 0;
    double cpu = 0;
};

// One sequential read of the stored blocks that hold the key area and the
// inflation of each: what a scan over every key cannot do without.
Spent ReadAndInflateKeyArea(const std::u16string& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::vector<uint8_t> head(lexstore::kHeaderSize);
    in.read(reinterpret_cast<char*>(head.data()), lexstore::kHeaderSize);
    const lexstore::DictionaryHeader header = lexstore::ParseHeader(head.data());
    const uint64_t base = header.ImageBase();
    const uint64_t count = (header.logicalEnd - base + header.blockSize - 1) / header.blockSize;
    std::vector<uint8_t> sizes(4 * count);
    in.seekg(static_cast<std::streamoff>(base));
    in.read(reinterpret_cast<char*>(sizes.data()), static_cast<std::streamsize>(sizes.size()));
    std::vector<uint64_t> starts {base + 4 * count};
    for (uint64_t i = 0; i < count; ++i) starts.push_back(starts.back() + lexstore::ReadU32LE(sizes.data() + 4 * i));
    const uint64_t first = (header.keyAreaStart - base) / header.blockSize;
    const uint64_t last = (header.keyAreaStart + uint64_t {header.keyAreaSize} - 1 - base) / header.blockSize;

    std::unique_ptr<lexstore::CCompressor> codec = lexstore::MakeCompressor(header.codec);
    std::vector<uint8_t> block(header.blockSize);
    constexpr int kPasses = 10;
    const auto began = std::chrono::steady_clock::now();
    const std::clock_t cpuBegan = std::clock();
    for (int pass = 0; pass < kPasses; ++pass) {
        std::ifstream file(std::filesystem::path(path), std::ios::binary);
        const uint64_t storedBytes = starts[last + 1] - starts[first];
        std::unique_ptr<uint8_t[]> stored(new uint8_t[storedBytes]);
        file.seekg(static_cast<std::streamoff>(starts[first]));
        file.read(reinterpret_cast<char*>(stored.get()), static_cast<std::streamsize>(storedBytes));
        for (uint64_t i = first; i <= last; ++i) {
            uint32_t size = header.blockSize;
            codec->Decompress(stored.get() + (starts[i] - starts[first]), static_cast<uint32_t>(starts[i + 1] - starts[i]),
                              block.data(), &size);
            benchmark::DoNotOptimize(block.data());
        }
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - began;
    return {wall.count() / kPasses, static_cast<double>(std::clock() - cpuBegan) / CLOCKS_PER_SEC / kPasses};
}

// Beside a scan over every key: one read and inflation of the key area, and
// one and a half times that, the limit such a scan should keep within; in
// wall-clock time and in processor time, to set beside the scan's Time and
// CPU on a busy machine.
void ReportScanLimit(benchmark::State& state, const std::u16string& path) {
    const Spent spent = ReadAndInflateKeyArea(path);
    state.counters["read_inflate_ms"] = spent.wall * 1e3;
    state.counters["limit_ms"] = 1.5 * spent.wall * 1e3;
    state.counters["limit_cpu_ms"] = 1.5 * spent.cpu * 1e3;
}

// A probe with no near match: the similar-word scan visits every key.
void BM_FindSimilarNoNearMatch(benchmark::State& state) {
    Fixture& f = Shared();
    CSearchEngineGeneral engine;
    engine.Open(f.path.c_str(), lexstore::ACCESS_READ);
    uint32_t indexes[20];
    for (auto _ : state) {
        int32_t count = 20;
        engine.FindSimilar(u"qzqzqzqz", 0, 1, &count, indexes);
        benchmark::DoNotOptimize(count);
    }
    ReportScanLimit(state, f.path);
}

// Patterns that start with '*' and match nothing: every key is read.
void BM_FindWildcardLeadingStar(benchmark::State& state, const char16_t* pattern) {
    Fixture& f = Shared();
    CSearchEngineGeneral engine;
    engine.Open(f.path.c_str(), lexstore::ACCESS_READ);
    uint32_t indexes[20];
    for (auto _ : state) {
        int32_t count = 20;
        engine.FindWildcard(pattern, 0, 1, &count, indexes);
        benchmark::DoNotOptimize(count);
    }
    ReportScanLimit(state, f.path);
}

BENCHMARK(BM_FindSimilarNoNearMatch)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindWildcardLeadingStar, rare, u"*qzxq*")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindWildcardLeadingStar, long, u"*qqqqqqqqqq?")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWarm);
BENCHMARK(BM_GetKeyAndEntryRandom);

// Per kind of probe, the engine beside the in-memory limit and SQLite.
#define LOOKUPS_OF(kind, name)                                                      \
    BENCHMARK_CAPTURE(BM_FindRandom, name, Probes::kind)->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(BM_BinarySearchInMemory, name, Probes::kind, false)->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(BM_SqliteIndexedLookup, name, Probes::kind, false)->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(BM_FindAndGetEntryRandom, name, Probes::kind)->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(BM_BinarySearchInMemory, name##_entry, Probes::kind, true)->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(BM_SqliteIndexedLookup, name##_entry, Probes::kind, true)->Unit(benchmark::kMicrosecond)

LOOKUPS_OF(Exact, exact);
LOOKUPS_OF(CaseChanged, case_changed);
LOOKUPS_OF(Absent, absent);
LOOKUPS_OF(Mix, mix);

}  // namespace

BENCHMARK_MAIN();
