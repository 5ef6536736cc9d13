// The record set at 10k, 100k and 1M albums: open, the four moves, write-back, a new record,
// delete, and Find. Each names its raw SQLite floor (bench_store_floor.cpp) in its label.
#include "bench_data.h"

#include "store/catalogue_file.h"
#include "store/record_set.h"

#include <QHash>
#include <benchmark/benchmark.h>
#include <memory>

namespace cw::bench {
namespace {

void floorLabel(benchmark::State& state, const char* floor) {
    state.SetLabel(std::string("floor=") + floor);
}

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
    floorLabel(state, "Floor_Open");
}

enum class Move { Next, Previous, First, Last };

template <Move move> void Moves(benchmark::State& state) {
    Database db = openCatalogue(cachedCatalogue(state.range(0)));
    RecordSet rs(db);
    if (move == Move::Previous) {
        rs.MoveLast();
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
        case Move::First:
            rs.MoveFirst();
            break;
        case Move::Last:
            rs.MoveLast();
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
    rs.moveToKey(state.range(0) / 2);
    const QString notes[2] = {QStringLiteral("Bought at a fair; mint sleeve."),
                              QStringLiteral("Bought at a fair; worn sleeve.")};
    int i = 0;
    for (auto _ : state) {
        rs.setValue(Field::Notes, notes[i++ & 1]);
        rs.Update();
    }
    floorLabel(state, "Floor_UpdateRow");
}

void AddNewUpdate(benchmark::State& state) {
    Database db = openCatalogue(workingCopy(state.range(0)));
    RecordSet rs(db);
    for (auto _ : state) {
        rs.AddNew();
        rs.setValue(Field::Artist, QStringLiteral("Benchmark Artist"));
        rs.setValue(Field::Title, QStringLiteral("Benchmark Title"));
        rs.Update();
    }
    floorLabel(state, "Floor_InsertRow");
}

// As the Delete command does it: delete, then show the record that followed.
void DeleteMoveNext(benchmark::State& state) {
    // Each repetition goes on where the last one stopped, so every Delete removes a record.
    static QHash<std::int64_t, std::int64_t> nextKey;
    Database db = openCatalogue(workingCopy(state.range(0)));
    RecordSet rs(db);
    rs.moveToKey(nextKey.value(state.range(0), state.range(0) / 3));
    for (auto _ : state) {
        rs.Delete();
        rs.MoveNext();
        if (rs.isEOF()) {
            rs.MoveFirst();
        }
    }
    nextKey.insert(state.range(0), rs.currentKey());
    floorLabel(state, "Floor_DeleteRow");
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
    floorLabel(state, "Floor_ScanNocase");
}

// The artist of the middle record, in upper case, so folding has work to do; its first match
// in stored order is reported as found_at.
QString hitTerm(std::int64_t count) {
    static QHash<std::int64_t, QString> terms;
    if (!terms.contains(count)) {
        Database db = openCatalogue(cachedCatalogue(count));
        RecordSet rs(db);
        rs.moveToKey(count / 2);
        terms.insert(count, rs.values()[Field::Artist].toString().toUpper());
    }
    return terms.value(count);
}

void FindHit(benchmark::State& state) {
    const QString term = hitTerm(state.range(0));
    Database db = openCatalogue(cachedCatalogue(state.range(0)));
    RecordSet rs(db);
    for (auto _ : state) {
        rs.FindFirst(Field::Artist, term);
        if (rs.NoMatch()) {
            state.SkipWithError("the term did not match");
        }
    }
    state.counters["found_at"] = double(rs.AbsolutePosition());
    floorLabel(state, "Floor_FindHitNocase");
}

} // namespace

BENCHMARK(Open)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Moves<Move::Next>)->Name("MoveNext")->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Moves<Move::Previous>)->Name("MovePrevious")->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Moves<Move::First>)->Name("MoveFirst")->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Moves<Move::Last>)->Name("MoveLast")->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteBack)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(AddNewUpdate)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(DeleteMoveNext)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(FindMiss<false>)->Name("FindMiss")->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(FindMiss<true>)->Name("FindMissNonAscii")->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(FindHit)->Apply(sizes)->Unit(benchmark::kMillisecond);

} // namespace cw::bench
