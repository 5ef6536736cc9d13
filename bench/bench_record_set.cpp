// The record set at 10k, 100k and 1M albums (and 10M for the reads when asked): open, the
// moves, write-back, a new record, delete, and Find. Each names its raw SQLite floors (floor/)
// in its label: floor= the one-thread form, or WAL for a write; floor_alt= the form read with
// the product's own number of threads, or the rollback journal for a write.
#include "bench_data.h"
#include "floor/raw_connection.h"

#include "store/catalogue_file.h"
#include "store/record_set.h"

#include <QHash>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace cw::bench {
namespace {

void Open(benchmark::State& state) {
    const QString path = cachedCatalogue(state.range(0));
    for (auto _ : state) {
        auto db = std::make_unique<Database>(openCatalogue(path));
        auto rs = std::make_unique<RecordSet>(*db);
        benchmark::DoNotOptimize(rs->values()[Field::Artist].toString().size());
        state.PauseTiming();
        rs.reset();
        db.reset();
        state.ResumeTiming();
    }
    floorLabel(state, "Floor_Open", "Floor_Open_Threads");
}

// First and Last taken in turn, so every move lands on another record.
enum class Move { Next, Previous, FirstLast };

template <Move move> void Moves(benchmark::State& state) {
    Database db = openCatalogue(cachedCatalogue(state.range(0)));
    RecordSet rs(db);
    if (move == Move::Previous) {
        rs.MoveLast();
    }
    if (move == Move::FirstLast) {
        rs.MoveLast();
        const FieldValues last = rs.values();
        rs.MoveFirst();
        if (rs.values().values == last.values) {
            state.SkipWithError("the first and the last record are alike");
            return;
        }
    }
    for (auto _ : state) {
        switch (move) {
        case Move::Next:
            rs.MoveNext();
            if (rs.isEOF()) {
                rs.MoveFirst();
            }
            break;
        case Move::Previous:
            rs.MovePrevious();
            if (rs.isBOF()) {
                rs.MoveLast();
            }
            break;
        case Move::FirstLast:
            if (rs.AbsolutePosition() == 0) {
                rs.MoveLast();
            } else {
                rs.MoveFirst();
            }
            break;
        }
        benchmark::DoNotOptimize(rs.AbsolutePosition());
        benchmark::DoNotOptimize(rs.values()[Field::Artist].toString().size());
    }
    floorLabel(state, "Floor_FetchById");
}

void WriteBack(benchmark::State& state) {
    Database db = openCatalogue(workingCopy(state.range(0)));
    RecordSet rs(db);
    rs.moveToKey(middleKey(state.range(0)));
    const QString notes[2] = {QStringLiteral("Bought at a fair; mint sleeve."),
                              QStringLiteral("Bought at a fair; worn sleeve.")};
    int i = 0;
    const std::int64_t syncs = syncCalls();
    for (auto _ : state) {
        rs.setValue(Field::Notes, notes[i++ & 1]);
        rs.Update();
    }
    countSyncs(state, syncs);
    floorLabel(state, "Floor_UpdateRowWal", "Floor_UpdateRowRollback");
}

// The write-back and its WAL floor in turn, write by write, each on a copy of its own: a sync
// costs what the disk is doing at that moment, which moved either figure alone by a third
// between runs. The time is the write-back's; floor_us is the floor's, ratio the two's.
void WriteBackBesideFloor(benchmark::State& state) {
    Database db = openCatalogue(workingCopy(state.range(0), "paired"));
    RecordSet rs(db);
    const std::int64_t key = middleKey(state.range(0));
    rs.moveToKey(key);
    RawConnection raw(workingCopy(state.range(0), "paired-wal"), Journal::Wal);
    sqlite3_stmt* update = raw.prepare("UPDATE Alblums SET Notes = ?1 WHERE Alblum_ID = ?2");
    const char* notes[2] = {"Bought at a fair; mint sleeve.", "Bought at a fair; worn sleeve."};
    using Clock = std::chrono::steady_clock;
    double product = 0;
    double floor = 0;
    int i = 0;
    for (auto _ : state) {
        const int which = i++ & 1;
        auto writeBack = [&] {
            const Clock::time_point start = Clock::now();
            rs.setValue(Field::Notes, QString::fromUtf8(notes[which]));
            rs.Update();
            return std::chrono::duration<double>(Clock::now() - start).count();
        };
        auto floorWrite = [&] {
            const Clock::time_point start = Clock::now();
            sqlite3_bind_text(update, 1, notes[which], -1, SQLITE_STATIC);
            sqlite3_bind_int64(update, 2, key);
            raw.write(update);
            return std::chrono::duration<double>(Clock::now() - start).count();
        };
        // Neither always goes first: the one after a sync may find the disk still busy.
        double mine = 0;
        double theirs = 0;
        if (which) {
            mine = writeBack();
            theirs = floorWrite();
        } else {
            theirs = floorWrite();
            mine = writeBack();
        }
        product += mine;
        floor += theirs;
        state.SetIterationTime(mine);
    }
    state.counters["floor_us"] =
        benchmark::Counter(floor * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = product / floor;
}

void AddNewUpdate(benchmark::State& state) {
    Database db = openCatalogue(workingCopy(state.range(0)));
    RecordSet rs(db);
    const std::int64_t syncs = syncCalls();
    for (auto _ : state) {
        rs.AddNew();
        rs.setValue(Field::Artist, QStringLiteral("Benchmark Artist"));
        rs.setValue(Field::Title, QStringLiteral("Benchmark Title"));
        rs.Update();
    }
    countSyncs(state, syncs);
    floorLabel(state, "Floor_InsertRowWal", "Floor_InsertRowRollback");
}

// As the Delete command does it: delete, then show the record that followed.
void DeleteMoveNext(benchmark::State& state) {
    // Each repetition goes on where the last one stopped, so every Delete removes a record.
    static QHash<std::int64_t, std::int64_t> nextKey;
    Database db = openCatalogue(workingCopy(state.range(0)));
    RecordSet rs(db);
    rs.moveToKey(nextKey.value(state.range(0), state.range(0) / 3));
    const std::int64_t syncs = syncCalls();
    for (auto _ : state) {
        rs.Delete();
        rs.MoveNext();
        if (rs.isEOF()) {
            rs.MoveFirst();
        }
    }
    nextKey.insert(state.range(0), rs.currentKey());
    countSyncs(state, syncs);
    floorLabel(state, "Floor_DeleteRowWal", "Floor_DeleteRowRollback");
}

template <bool nonAscii> void FindMiss(benchmark::State& state) {
    Database db = openCatalogue(cachedCatalogue(state.range(0)));
    RecordSet rs(db);
    const QString term = nonAscii ? QStringLiteral("Nöbody Ünknown") : QStringLiteral("Nobody");
    for (auto _ : state) {
        rs.FindFirst(Field::Artist, term);
        if (!rs.NoMatch()) {
            state.SkipWithError("the term matched");
        }
    }
    floorLabel(state, "Floor_ScanNocase", "Floor_ScanNocase_Threads");
}

// The album halfway through is the only one by its artist; where the search found it is
// reported as found_at (position count / 2).
void FindHit(benchmark::State& state) {
    const QString term = hitArtist();
    Database db = openCatalogue(cachedCatalogue(state.range(0)));
    RecordSet rs(db);
    for (auto _ : state) {
        rs.FindFirst(Field::Artist, term);
        if (rs.NoMatch()) {
            state.SkipWithError("the term did not match");
        }
    }
    state.counters["found_at"] = double(rs.AbsolutePosition());
    floorLabel(state, "Floor_FindHitNocase", "Floor_FindHitNocase_Threads");
}

} // namespace

BENCHMARK(Open)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Moves<Move::Next>)->Name("MoveNext")->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Moves<Move::Previous>)->Name("MovePrevious")->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Moves<Move::FirstLast>)
    ->Name("MoveFirstLast")
    ->Apply(sizes)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteBack)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteBackBesideFloor)->Apply(writeSizes)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(AddNewUpdate)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(DeleteMoveNext)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(FindMiss<false>)->Name("FindMiss")->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(FindMiss<true>)->Name("FindMissNonAscii")->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(FindHit)->Apply(sizes)->Unit(benchmark::kMillisecond);

} // namespace cw::bench
