// Building an updatable store of 200,000 entries and looking keys up in it,
// beside SQLite doing the same inserts in one transaction and the same
// lookups on an indexed column.
#include "search_engine_update.h"
#include "temp_dir.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <string>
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

void BM_StoreAddAndFlush(benchmark::State& state) {
    for (auto _ : state) {
        lexstore::testing::TempDir dir;
        BuildStore(dir.PathOf("store.dat"));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kEntries));
}

void BM_StoreFind(benchmark::State& state) {
    lexstore::testing::TempDir dir;
    BuildStore(dir.PathOf("store.dat"));
    CSearchEngineUpdate store;
    store.Open(dir.PathOf("store.dat").c_str(), 0x80000000);
    size_t next = 0;
    std::u16string probe;
    for (auto _ : state) {
        probe = Keys()[next];
        uint32_t index = 0, match = 0;
        store.Find(probe.data(), &index, &match);
        benchmark::DoNotOptimize(index);
        next = (next + 1) % kEntries;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_SqliteInsertAndIndex(benchmark::State& state) {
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
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM entries WHERE key = ?", -1, &statement, nullptr);
    size_t next = 0;
    for (auto _ : state) {
        const std::u16string& probe = Keys()[next];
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
BENCHMARK(BM_StoreFind);
BENCHMARK(BM_SqliteFind);

}  // namespace

BENCHMARK_MAIN();
