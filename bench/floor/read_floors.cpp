// The raw SQLite floors for opening and moving: the id keyset loaded on one connection and on
// as many side by side as the product reads with, and one row fetched by id (a move reads one
// row on one connection, so that floor has one form only).
#include "bench_data.h"
#include "floor/raw_connection.h"

#include <benchmark/benchmark.h>

namespace cw::bench {
namespace {

void threadsCounter(benchmark::State& state, unsigned threads) {
    state.counters["reader_threads"] = threads;
}

// The key ranges read side by side and joined in key order, as the product's loader does.
std::vector<std::int64_t> loadKeysInRanges(const RangeReaders& readers) {
    std::vector<std::vector<std::int64_t>> parts(readers.size());
    readers.run([&](unsigned i) {
        parts[i] = readers.connection(i).loadKeys(readers.low(i), readers.high(i));
    });
    std::vector<std::int64_t> keys = std::move(parts[0]);
    for (unsigned i = 1; i < parts.size(); ++i) {
        keys.insert(keys.end(), parts[i].begin(), parts[i].end());
    }
    return keys;
}

void Floor_KeysetLoad(benchmark::State& state) {
    RawConnection raw(cachedCatalogue(state.range(0)), Journal::Untouched, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(raw.loadKeys().size());
    }
    threadsCounter(state, 1);
}

// The connections are open before the clock starts: the floor of the reading alone.
void Floor_KeysetLoad_Threads(benchmark::State& state) {
    const RangeReaders readers(cachedCatalogue(state.range(0)), floorThreads(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(loadKeysInRanges(readers).size());
    }
    threadsCounter(state, readers.size());
}

void Floor_Open(benchmark::State& state) {
    const QString path = cachedCatalogue(state.range(0));
    for (auto _ : state) {
        RawConnection raw(path, Journal::Untouched, true);
        const std::vector<std::int64_t> keys = raw.loadKeys();
        benchmark::DoNotOptimize(fetchRow(raw.prepare(kFetchRowSql), keys.front()));
    }
    threadsCounter(state, 1);
}

// Opening every connection is part of it, as it is of the product's open.
void Floor_Open_Threads(benchmark::State& state) {
    const QString path = cachedCatalogue(state.range(0));
    unsigned threads = 1;
    for (auto _ : state) {
        const RangeReaders readers(path, floorThreads(state.range(0)));
        const std::vector<std::int64_t> keys = loadKeysInRanges(readers);
        benchmark::DoNotOptimize(
            fetchRow(readers.connection(0).prepare(kFetchRowSql), keys.front()));
        threads = readers.size();
    }
    threadsCounter(state, threads);
}

void Floor_FetchById(benchmark::State& state) {
    RawConnection raw(cachedCatalogue(state.range(0)), Journal::Untouched, true);
    const std::vector<std::int64_t> keys = raw.loadKeys();
    sqlite3_stmt* fetch = raw.prepare(kFetchRowSql);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fetchRow(fetch, keys[i]));
        i = (i + 1) % keys.size();
    }
    threadsCounter(state, 1);
}

} // namespace

BENCHMARK(Floor_KeysetLoad)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_KeysetLoad_Threads)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_Open)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_Open_Threads)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_FetchById)->Apply(sizes)->Unit(benchmark::kMicrosecond);

} // namespace cw::bench
