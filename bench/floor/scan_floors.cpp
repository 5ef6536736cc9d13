// The raw SQLite floors for Find: a full-scan equality search for the first matching id, with
// SQLite's NOCASE and with the product's general collation, on one connection and over key
// ranges side by side (the lowest range with a match wins; the ranges above it are stopped).
#include "bench_data.h"
#include "floor/raw_connection.h"

#include <QByteArray>
#include <atomic>
#include <benchmark/benchmark.h>
#include <string>

namespace cw::bench {
namespace {

// Times the search by collation order: each benchmark passes an order and a term to scanOne or
// scanRanges, which build the SQL, prepare it outside the timed loop, and bind, step and reset
// inside it. scanOne runs one statement on one connection. scanRanges gives each reader a range of
// keys, and the readers agree through one atomic on the lowest range that matched. Both report the
// key found, or -1 for a miss, as found_key.
enum class Order { Binary, Nocase, General };

const char* scanSql(Order order) {
    switch (order) {
    // With no COLLATE clause the comparison takes the Artist column's own collation, which is
    // BINARY unless the table declares another.
    case Order::Binary:
        return "SELECT Alblum_ID FROM Alblums WHERE Artist = ?1 ORDER BY Alblum_ID LIMIT 1";
    case Order::Nocase:
        return "SELECT Alblum_ID FROM Alblums WHERE Artist = ?1 COLLATE NOCASE ORDER BY "
               "Alblum_ID LIMIT 1";
    // General leaves the switch for the return below it, so every path out of the function returns
    // a statement.
    case Order::General:
        break;
    }
    return "SELECT Alblum_ID FROM Alblums WHERE Artist = ?1 COLLATE CW_GENERAL ORDER BY "
           "Alblum_ID LIMIT 1";
}

std::string rangeSql(Order order) {
    const std::string collate = order == Order::Nocase    ? " COLLATE NOCASE"
                                : order == Order::General ? " COLLATE CW_GENERAL"
                                                          : "";
    // BETWEEN includes both ends, so neighbouring ranges must not share a key. ?1 stays the term,
    // as in scanSql, and ?2 and ?3 are the bounds.
    return "SELECT Alblum_ID FROM Alblums WHERE Alblum_ID BETWEEN ?2 AND ?3 AND Artist = ?1" +
           collate + " ORDER BY Alblum_ID LIMIT 1";
}

void scanOne(benchmark::State& state, Order order, const QByteArray& term) {
    RawConnection raw(cachedCatalogue(state.range(0)), Journal::Untouched, true);
    sqlite3_stmt* find = raw.prepare(scanSql(order));
    std::int64_t found = -1;
    for (auto _ : state) {
        // SQLITE_STATIC makes SQLite keep the pointer without copying, so term must outlive the
        // steps.
        sqlite3_bind_text(find, 1, term.constData(), int(term.size()), SQLITE_STATIC);
        found = sqlite3_step(find) == SQLITE_ROW ? sqlite3_column_int64(find, 0) : -1;
        sqlite3_reset(find);
    }
    state.counters["reader_threads"] = 1;
    state.counters["found_key"] = double(found);
}

void scanRanges(benchmark::State& state, Order order, const QByteArray& term) {
    const RangeReaders readers(cachedCatalogue(state.range(0)), floorThreads(state.range(0)));
    const std::string sql = rangeSql(order);
    std::vector<sqlite3_stmt*> finds;
    for (unsigned i = 0; i < readers.size(); ++i) {
        // A statement belongs to the connection that prepared it, so finds[i] may only be stepped
        // by reader i.
        finds.push_back(readers.connection(i).prepare(sql.c_str()));
        // The bounds are bound once, since sqlite3_reset keeps bindings.
        sqlite3_bind_int64(finds[i], 2, readers.low(i));
        sqlite3_bind_int64(finds[i], 3, readers.high(i));
    }
    std::int64_t found = -1;
    std::vector<std::int64_t> foundIn(readers.size());
    for (auto _ : state) {
        // readers.size() is one past the last index and stands for no match yet.
        std::atomic<unsigned> lowestMatch{readers.size()};
        readers.run([&](unsigned i) {
            // Slot i is written only under index i, so the vector needs no lock. Clearing it drops
            // the key of the previous iteration.
            foundIn[i] = -1;
            if (lowestMatch.load() < i) {
                return;
            }
            sqlite3_bind_text(finds[i], 1, term.constData(), int(term.size()), SQLITE_STATIC);
            if (sqlite3_step(finds[i]) == SQLITE_ROW) {
                foundIn[i] = sqlite3_column_int64(finds[i], 0);
                unsigned seen = lowestMatch.load();
                // A failed exchange reloads seen, and the loop ends once a lower range holds the
                // place. If range 3 matches first and range 1 later, the value goes from 3 to 1; a
                // late range 2 leaves it at 1.
                while (i < seen && !lowestMatch.compare_exchange_weak(seen, i)) {
                }
                // Only higher ranges are interrupted, so a lower one that may still hold the
                // answer runs on. An interrupted step does not return SQLITE_ROW, and its slot
                // stays at -1.
                for (unsigned above = i + 1; above < readers.size(); ++above) {
                    sqlite3_interrupt(readers.connection(above).handle());
                }
            }
            sqlite3_reset(finds[i]);
        });
        const unsigned lowest = lowestMatch.load();
        found = lowest < readers.size() ? foundIn[lowest] : -1;
    }
    state.counters["reader_threads"] = readers.size();
    state.counters["found_key"] = double(found);
}

const QByteArray kMissTerm("Nobody");

void Floor_ScanBinary(benchmark::State& state) {
    scanOne(state, Order::Binary, kMissTerm);
}
void Floor_ScanNocase(benchmark::State& state) {
    scanOne(state, Order::Nocase, kMissTerm);
}
void Floor_ScanNocase_Threads(benchmark::State& state) {
    scanRanges(state, Order::Nocase, kMissTerm);
}
// The general collation beside NOCASE: what folding every letter costs.
void Floor_ScanGeneral(benchmark::State& state) {
    scanOne(state, Order::General, kMissTerm);
    state.SetLabel("floor=Floor_ScanNocase");
}
void Floor_ScanGeneral_Threads(benchmark::State& state) {
    scanRanges(state, Order::General, kMissTerm);
    state.SetLabel("floor=Floor_ScanNocase_Threads");
}
void Floor_FindHitNocase(benchmark::State& state) {
    // The temporary QByteArray lives until scanOne returns, which covers the bound pointer.
    scanOne(state, Order::Nocase, hitArtist().toUtf8());
}
void Floor_FindHitNocase_Threads(benchmark::State& state) {
    scanRanges(state, Order::Nocase, hitArtist().toUtf8());
}

} // namespace

BENCHMARK(Floor_ScanBinary)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_ScanNocase)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_ScanNocase_Threads)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_ScanGeneral)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_ScanGeneral_Threads)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_FindHitNocase)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_FindHitNocase_Threads)->Apply(sizes)->Unit(benchmark::kMillisecond);

} // namespace cw::bench
