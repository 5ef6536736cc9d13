// The raw SQLite floors for the writes: a single-row UPDATE, INSERT and DELETE, each its own
// transaction with synchronous=FULL, in the rollback journal and in WAL. Each reports the
// fsync and fdatasync calls a write made (syncs).
#include "bench_data.h"
#include "floor/raw_connection.h"

#include <benchmark/benchmark.h>
#include <map>

namespace cw::bench {
namespace {

QString copyFor(std::int64_t count, Journal journal) {
    // WAL is a property of the file: that floor has a copy of its own.
    return workingCopy(count, journal == Journal::Wal ? "wal" : "work");
}

class SyncCounter {
public:
    explicit SyncCounter(benchmark::State& state) : state_(state), start_(syncCalls()) {}
    ~SyncCounter() {
        if (start_ >= 0) {
            state_.counters["syncs"] = benchmark::Counter(double(syncCalls() - start_),
                                                          benchmark::Counter::kAvgIterations);
        }
    }
    SyncCounter(const SyncCounter&) = delete;
    SyncCounter& operator=(const SyncCounter&) = delete;

private:
    benchmark::State& state_;
    std::int64_t start_;
};

void updateRow(benchmark::State& state, Journal journal) {
    RawConnection raw(copyFor(state.range(0), journal), journal);
    sqlite3_stmt* update = raw.prepare("UPDATE Alblums SET Notes = ?1 WHERE Alblum_ID = ?2");
    const char* notes[2] = {"Bought at a fair; mint sleeve.", "Bought at a fair; worn sleeve."};
    int i = 0;
    SyncCounter syncs(state);
    for (auto _ : state) {
        sqlite3_bind_text(update, 1, notes[i++ & 1], -1, SQLITE_STATIC);
        sqlite3_bind_int64(update, 2, middleKey(state.range(0)));
        raw.write(update);
    }
}

void insertRow(benchmark::State& state, Journal journal) {
    RawConnection raw(copyFor(state.range(0), journal), journal);
    sqlite3_stmt* insert = raw.prepare("INSERT INTO Alblums (Artist, Title) VALUES (?1, ?2)");
    SyncCounter syncs(state);
    for (auto _ : state) {
        sqlite3_bind_text(insert, 1, "Benchmark Artist", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, "Benchmark Title", -1, SQLITE_STATIC);
        raw.write(insert);
    }
}

void deleteRow(benchmark::State& state, Journal journal) {
    RawConnection raw(copyFor(state.range(0), journal), journal);
    sqlite3_stmt* remove = raw.prepare("DELETE FROM Alblums WHERE Alblum_ID = ?1");
    sqlite3_stmt* fetch = raw.prepare(kFetchRowSql);
    // Below the keys the record set's Delete benchmark takes; each repetition goes on where
    // the last one stopped, so every DELETE removes a row.
    static std::map<std::pair<std::int64_t, Journal>, std::int64_t> nextKey;
    std::int64_t& key =
        nextKey.try_emplace({state.range(0), journal}, state.range(0) / 5).first->second;
    SyncCounter syncs(state);
    for (auto _ : state) {
        sqlite3_bind_int64(remove, 1, key++);
        raw.write(remove);
        if (sqlite3_changes(raw.handle()) != 1) {
            state.SkipWithError("the row was not there");
            break;
        }
        benchmark::DoNotOptimize(fetchRow(fetch, key));
    }
}

void Floor_UpdateRowRollback(benchmark::State& state) {
    updateRow(state, Journal::Rollback);
}
void Floor_UpdateRowWal(benchmark::State& state) {
    updateRow(state, Journal::Wal);
}
void Floor_InsertRowRollback(benchmark::State& state) {
    insertRow(state, Journal::Rollback);
}
void Floor_InsertRowWal(benchmark::State& state) {
    insertRow(state, Journal::Wal);
}
void Floor_DeleteRowRollback(benchmark::State& state) {
    deleteRow(state, Journal::Rollback);
}
void Floor_DeleteRowWal(benchmark::State& state) {
    deleteRow(state, Journal::Wal);
}

} // namespace

BENCHMARK(Floor_UpdateRowRollback)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor_UpdateRowWal)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor_InsertRowRollback)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor_InsertRowWal)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor_DeleteRowRollback)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor_DeleteRowWal)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);

} // namespace cw::bench
