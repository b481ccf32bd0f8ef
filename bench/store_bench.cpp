// Building an updatable store of 200,000 entries, opening it and looking
// keys up in it, beside SQLite doing the same inserts in one transaction and
// the same lookups on an indexed column, and beside reading the index file
// once with its checksum (what no open can do without).
#include "format/crc.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "update/search_engine_update.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using lexstore::CSearchEngineUpdate;

constexpr size_t kEntries = 200000;

const std::vector<std::u16string>& Keys() {
    static const std::vector<std::u16string> keys = [] {
        std::mt19937 random(5);
        std::vector<std::u16string> out;
        while (out.size() < kEntries * 11 / 10) {
            std::u16string key;
            for (size_t n = 4 + random() % 8; n > 0; --n) key += static_cast<char16_t>(u'a' + random() % 26);
            out.push_back(key);
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        out.resize(kEntries);
        std::shuffle(out.begin(), out.end(), random);
        return out;
    }();
    return keys;
}

const std::string kData = "the data of one entry, about fifty bytes in all.";

void BuildStore(const std::u16string& path) {
    CSearchEngineUpdate store;
    store.Open(path.c_str(), 0xC0000000);
    uint32_t index = 0;
    for (const std::u16string& key : Keys()) {
        store.AddEntry(key.c_str(), &index, kData.data(), static_cast<uint32_t>(kData.size()), 0);
    }
    store.Flush();
}

// The same entries in an SQLite table with a unique key, in one transaction.
sqlite3* BuildSqlite(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE entries(key TEXT NOT NULL UNIQUE, tag INTEGER, data BLOB); BEGIN;", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO entries VALUES(?, 0, ?)", -1, &insert, nullptr);
    for (const std::u16string& key : Keys()) {
        sqlite3_bind_text16(insert, 1, key.c_str(), static_cast<int>(2 * key.size()), SQLITE_STATIC);
        sqlite3_bind_blob(insert, 2, kData.data(), static_cast<int>(kData.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    return db;
}

// The keys are made before either build is timed.
void BM_StoreAddAndFlush(benchmark::State& state) {
    Keys();
    for (auto _ : state) {
        lexstore::testing::TempDir dir;
        BuildStore(dir.PathOf("store.dat"));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kEntries));
}

// The store that the open and lookup benchmarks share, built once.
const lexstore::testing::TempDir& BuiltStore() {
    static const lexstore::testing::TempDir dir;
    static const bool built = (BuildStore(dir.PathOf("store.dat")), true);
    benchmark::DoNotOptimize(built);
    return dir;
}

// Reading the whole index file into memory and running its CRC-16 over it:
// the work an open that checks the index cannot avoid. Wall-clock and
// processor time, averaged over the passes as the benchmark's figures are.
std::pair<double, double> ReadAndChecksumSeconds(const std::u16string& indexPath) {
    constexpr int kPasses = 5;
    const auto began = std::chrono::steady_clock::now();
    const std::clock_t cpuBegan = std::clock();
    for (int pass = 0; pass < kPasses; ++pass) {
        lexstore::platform::File file {lexstore::platform::Environment {}};
        uint64_t size = 0;
        if (!file.Open(indexPath.c_str(), lexstore::platform::FileAccess::Read,
                       lexstore::platform::FileShare::ReadWrite, lexstore::platform::FileCreation::OpenExisting) ||
            !file.Size(&size)) {
            return {0, 0};
        }
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
        if (!file.ReadAt(0, bytes.get(), size)) return {0, 0};
        benchmark::DoNotOptimize(lexstore::Crc16Arc(bytes.get(), size));
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - began;
    return {wall.count() / kPasses, static_cast<double>(std::clock() - cpuBegan) / CLOCKS_PER_SEC / kPasses};
}

// Opening the store read-only and closing it again; beside it the time of
// one read of its index with the checksum, and twice that: the limit.
void BM_StoreOpenClose(benchmark::State& state) {
    const lexstore::testing::TempDir& dir = BuiltStore();
    const std::u16string path = dir.PathOf("store.dat");
    for (auto _ : state) {
        CSearchEngineUpdate store;
        if (store.Open(path.c_str(), 0x80000000) != 0) state.SkipWithError("the store does not open");
        store.Close();
    }
    const auto [wall, cpu] = ReadAndChecksumSeconds(dir.PathOf("store.IDX"));
    state.counters["read_crc_ms"] = wall * 1e3;
    state.counters["limit_ms"] = 2 * wall * 1e3;
    state.counters["limit_cpu_ms"] = 2 * cpu * 1e3;
}

// Keys the store does not hold: each one's first letter made a capital, and
// a letter put after it, so that lookups search rather than hit.
const std::vector<std::u16string>& AbsentKeys() {
    static const std::vector<std::u16string> keys = [] {
        std::vector<std::u16string> out;
        for (std::u16string key : Keys()) {
            key[0] = static_cast<char16_t>(key[0] - u'a' + u'A');
            out.push_back(key + u"q");
        }
        return out;
    }();
    return keys;
}

// Arg 0: keys the store holds, as they were added; arg 1: keys it does not.
void BM_StoreFind(benchmark::State& state) {
    const lexstore::testing::TempDir& dir = BuiltStore();
    const std::vector<std::u16string>& probes = state.range(0) == 0 ? Keys() : AbsentKeys();
    CSearchEngineUpdate store;
    store.Open(dir.PathOf("store.dat").c_str(), 0x80000000);
    size_t next = 0;
    std::u16string probe;
    for (auto _ : state) {
        probe = probes[next];
        uint32_t index = 0, match = 0;
        store.Find(probe.data(), &index, &match);
        benchmark::DoNotOptimize(index);
        next = (next + 1) % kEntries;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Opening the store and looking one key up: the first lookup makes the
// set of loaded keys that later ones use.
void BM_StoreOpenAndFirstFind(benchmark::State& state) {
    const lexstore::testing::TempDir& dir = BuiltStore();
    const std::u16string path = dir.PathOf("store.dat");
    std::u16string probe = Keys()[0];
    for (auto _ : state) {
        CSearchEngineUpdate store;
        store.Open(path.c_str(), 0x80000000);
        uint32_t index = 0, match = 0;
        if (store.Find(probe.data(), &index, &match) != 0) state.SkipWithError("the key is not found");
        store.Close();
    }
}

void BM_SqliteInsertAndIndex(benchmark::State& state) {
    Keys();
    for (auto _ : state) {
        lexstore::testing::TempDir dir;
        sqlite3* db = BuildSqlite((dir.Path() / "store.sqlite").string());
        sqlite3_close(db);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kEntries));
}

void BM_SqliteFind(benchmark::State& state) {
    lexstore::testing::TempDir dir;
    sqlite3* db = BuildSqlite((dir.Path() / "store.sqlite").string());
    const std::vector<std::u16string>& probes = state.range(0) == 0 ? Keys() : AbsentKeys();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM entries WHERE key = ?", -1, &statement, nullptr);
    size_t next = 0;
    for (auto _ : state) {
        const std::u16string& probe = probes[next];
        sqlite3_bind_text16(statement, 1, probe.c_str(), static_cast<int>(2 * probe.size()), SQLITE_STATIC);
        if (sqlite3_step(statement) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int64(statement, 0));
        sqlite3_reset(statement);
        next = (next + 1) % kEntries;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_StoreAddAndFlush)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SqliteInsertAndIndex)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StoreOpenClose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreOpenAndFirstFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreFind)->Arg(0)->Arg(1);
BENCHMARK(BM_SqliteFind)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
