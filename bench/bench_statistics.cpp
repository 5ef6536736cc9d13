// The collection's statistics (every number the statistics window shows) beside their raw
// SQLite floors: the same GROUP BY queries a statistic at a time, on one thread and over the
// product's key ranges side by side, and one plain pass over the same columns, the least any
// count of them can read.
#include "bench_data.h"
#include "floor/raw_connection.h"

#include "store/catalogue_file.h"
#include "store/collection_statistics.h"
#include "store/process_memory.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace cw::bench {
namespace {

// One GROUP BY a statistic: totals and Value by Media Type in one (Value is text: its
// distinct texts are read as numbers afterwards), the types, the years, the days bought, and
// the artists and labels as Find compares them. Each gives the first album of its groups.
constexpr const char* kGroupBys[] = {
    "SELECT MediaType COLLATE CW_GENERAL, Value, count(*), min(Alblum_ID) FROM Alblums "
    "WHERE Alblum_ID BETWEEN ?1 AND ?2 GROUP BY 1, 2",
    "SELECT MusicType COLLATE CW_GENERAL, count(*), min(Alblum_ID) FROM Alblums "
    "WHERE Alblum_ID BETWEEN ?1 AND ?2 GROUP BY 1",
    "SELECT YearRecorded, count(*), min(Alblum_ID) FROM Alblums "
    "WHERE Alblum_ID BETWEEN ?1 AND ?2 GROUP BY 1",
    "SELECT DatePurchased, count(*), min(Alblum_ID) FROM Alblums "
    "WHERE Alblum_ID BETWEEN ?1 AND ?2 GROUP BY 1",
    "SELECT Artist COLLATE CW_GENERAL, count(*), min(Alblum_ID) FROM Alblums "
    "WHERE Alblum_ID BETWEEN ?1 AND ?2 GROUP BY 1",
    "SELECT Label COLLATE CW_GENERAL, count(*), min(Alblum_ID) FROM Alblums "
    "WHERE Alblum_ID BETWEEN ?1 AND ?2 GROUP BY 1",
};

constexpr char kScanSql[] =
    "SELECT Alblum_ID, MediaType, MusicType, YearRecorded, DatePurchased, Value, Artist, Label "
    "FROM Alblums WHERE Alblum_ID BETWEEN ?1 AND ?2";

// Steps s over [low, high] and touches every column of every row; the rows.
std::int64_t stepAll(sqlite3_stmt* s, std::int64_t low, std::int64_t high) {
    sqlite3_bind_int64(s, 1, low);
    sqlite3_bind_int64(s, 2, high);
    std::int64_t rows = 0;
    std::size_t bytes = 0;
    const int columns = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            bytes += std::size_t(sqlite3_column_bytes(s, c));
        }
    }
    sqlite3_reset(s);
    benchmark::DoNotOptimize(bytes);
    return rows;
}

void floorOneThread(benchmark::State& state, bool groupBys) {
    RawConnection raw(cachedCatalogue(state.range(0)), Journal::Untouched, true);
    std::vector<sqlite3_stmt*> statements;
    if (groupBys) {
        for (const char* sql : kGroupBys) {
            statements.push_back(raw.prepare(sql));
        }
    } else {
        statements.push_back(raw.prepare(kScanSql));
    }
    for (auto _ : state) {
        for (sqlite3_stmt* s : statements) {
            stepAll(s, INT64_MIN, INT64_MAX);
        }
    }
    state.counters["reader_threads"] = 1;
}

void floorSideBySide(benchmark::State& state, bool groupBys) {
    const std::int64_t n = state.range(0);
    // As many threads as the count reads with.
    const RangeReaders readers(cachedCatalogue(n), statisticsReaders(n));
    std::vector<std::vector<sqlite3_stmt*>> statements(readers.size());
    for (unsigned i = 0; i < readers.size(); ++i) {
        if (groupBys) {
            for (const char* sql : kGroupBys) {
                statements[i].push_back(readers.connection(i).prepare(sql));
            }
        } else {
            statements[i].push_back(readers.connection(i).prepare(kScanSql));
        }
    }
    for (auto _ : state) {
        readers.run([&](unsigned i) {
            for (sqlite3_stmt* s : statements[i]) {
                stepAll(s, readers.low(i), readers.high(i));
            }
        });
    }
    state.counters["reader_threads"] = readers.size();
}

void Floor_StatisticsGroupBy(benchmark::State& state) {
    floorOneThread(state, true);
}
void Floor_StatisticsGroupBy_Threads(benchmark::State& state) {
    floorSideBySide(state, true);
}
void Floor_StatisticsScan(benchmark::State& state) {
    floorOneThread(state, false);
}
void Floor_StatisticsScan_Threads(benchmark::State& state) {
    floorSideBySide(state, false);
}

// Every statistic of the window, from the store, as the window's worker asks for them.
void StatisticsCount(benchmark::State& state) {
    Database db = openCatalogueForCounting(cachedCatalogue(state.range(0)));
    CollectionStatistics s;
    for (auto _ : state) {
        s = countCollection(db);
    }
    state.counters["reader_threads"] = s.readers;
    state.counters["artists"] = double(s.artists.distinct);
    floorLabel(state, "Floor_StatisticsGroupBy", "Floor_StatisticsScan_Threads");
}

// Peak resident memory of a fresh process that counts the catalogue once.
void StatisticsPeakMemory(benchmark::State& state) {
    long long baseline = 0;
    long long peak = 0;
    for (auto _ : state) {
        if (!runMemoryProbe({"--cw-statistics-memory", std::to_string(state.range(0))}, baseline,
                            peak)) {
            state.SkipWithError("the memory probe failed");
            return;
        }
    }
    state.counters["baseline_mib"] = double(baseline) / 1048576.0;
    state.counters["peak_mib"] = double(peak) / 1048576.0;
    state.counters["added_mib"] = double(peak - baseline) / 1048576.0;
}

void statisticsSizes(benchmark::internal::Benchmark* b) {
    for (const std::int64_t n : {std::int64_t(100'000), std::int64_t(1'000'000)}) {
        b->Arg(n);
    }
    if (largeRunsWanted()) {
        b->Arg(kLargeSize);
    }
    b->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}

// The one-thread GROUP BY floor takes most of a minute at 10M: a single pass is enough there.
void slowFloorSizes(benchmark::internal::Benchmark* b) {
    statisticsSizes(b);
    b->Iterations(1);
}

BENCHMARK(StatisticsCount)->Apply(statisticsSizes);
BENCHMARK(Floor_StatisticsGroupBy)->Apply(slowFloorSizes);
BENCHMARK(Floor_StatisticsGroupBy_Threads)->Apply(slowFloorSizes);
BENCHMARK(Floor_StatisticsScan)->Apply(statisticsSizes);
BENCHMARK(Floor_StatisticsScan_Threads)->Apply(statisticsSizes);
BENCHMARK(StatisticsPeakMemory)->Apply(statisticsSizes)->Iterations(1);

int memoryProbe(long long count) {
    tuneAllocator();
    const QString path = cachedCatalogue(count);
    Database db = openCatalogueForCounting(path);
    const long long baseline = peakResidentBytes();
    const CollectionStatistics s = countCollection(db);
    benchmark::DoNotOptimize(s.albums);
    std::printf("%lld %lld\n", baseline, static_cast<long long>(peakResidentBytes()));
    return 0;
}

} // namespace
} // namespace cw::bench

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--cw-statistics-memory") == 0) {
        return cw::bench::memoryProbe(std::atoll(argv[2]));
    }
    return cw::bench::runInterleaved(argc, argv);
}
