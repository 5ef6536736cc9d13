// The raw SQLite floor for the record set's work: plain sqlite3 prepared statements on the
// same files, doing what the record set does and nothing more.
#include "bench_data.h"

#include "store/general_collation.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sqlite3.h>
#include <vector>

namespace cw::bench {
namespace {

// One connection with its statements, finalised and closed when it goes.
class Raw {
public:
    // The file must already exist: without SQLITE_OPEN_CREATE, a wrong path ends the run here
    // instead of timing a new, empty database.
    explicit Raw(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
            std::exit(1);
        }
        // This setting belongs to the connection, not the file, so each Raw sets it again; with it
        // every commit waits for its sync.
        sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    }
    ~Raw() {
        // Statements go before the connection: sqlite3_close_v2 with live statements would put off
        // the real close until the last one was finalised.
        for (sqlite3_stmt* s : statements_) {
            sqlite3_finalize(s);
        }
        sqlite3_close_v2(db_);
    }
    // A copy would finalise the same statements and close the same connection a second time.
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    // The statement stays owned by this object and is valid until it goes, so callers reset it but
    // never finalise it. The persistent flag tells SQLite it will be kept and run many times.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "cannot prepare %s: %s\n", sql, sqlite3_errmsg(db_));
            std::exit(1);
        }
        statements_.push_back(s);
        return s;
    }

    // Steps a write to its end; any failure ends the run, as a floor must not cheat.
    void write(sqlite3_stmt* s) {
        if (sqlite3_step(s) != SQLITE_DONE) {
            std::fprintf(stderr, "write failed: %s\n", sqlite3_errmsg(db_));
            std::exit(1);
        }
        sqlite3_reset(s);
    }

    // Each call prepares its own statement, so preparing is part of the time in Floor_KeysetLoad
    // and Floor_Open.
    std::vector<std::int64_t> loadKeys() {
        sqlite3_stmt* s = prepare("SELECT Alblum_ID FROM Alblums ORDER BY Alblum_ID");
        std::vector<std::int64_t> keys;
        while (sqlite3_step(s) == SQLITE_ROW) {
            keys.push_back(sqlite3_column_int64(s, 0));
        }
        sqlite3_reset(s);
        return keys;
    }

    // Public because scan registers a collation on it and Floor_DeleteRow asks it for the number
    // of changed rows.
    sqlite3* db_ = nullptr;

private:
    std::vector<sqlite3_stmt*> statements_;
};

constexpr char kFetch[] = "SELECT Alblum_ID, Artist, Title, Label, MediaType, MusicType, Value, "
                          "YearRecorded, DatePurchased, Notes FROM Alblums WHERE Alblum_ID = ?1";

// Returns the total text bytes of the ten columns of kFetch, or 0 if no row has the key. The text
// is asked for before its length, so that a number is first turned into text and the length is
// that of the text.
std::size_t fetchRow(sqlite3_stmt* s, std::int64_t key) {
    sqlite3_bind_int64(s, 1, key);
    std::size_t bytes = 0;
    if (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < 10; ++c) {
            benchmark::DoNotOptimize(sqlite3_column_text(s, c));
            bytes += std::size_t(sqlite3_column_bytes(s, c));
        }
    }
    sqlite3_reset(s);
    return bytes;
}

void Floor_KeysetLoad(benchmark::State& state) {
    Raw raw(cachedCatalogue(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(raw.loadKeys().size());
    }
}

void Floor_Open(benchmark::State& state) {
    const QString path = cachedCatalogue(state.range(0));
    for (auto _ : state) {
        // The connection is opened, and closed again at the end of the body, within each
        // iteration, so both are timed. keys.front() needs a catalogue with at least one row.
        Raw raw(path);
        const std::vector<std::int64_t> keys = raw.loadKeys();
        benchmark::DoNotOptimize(fetchRow(raw.prepare(kFetch), keys.front()));
    }
}

void Floor_FetchById(benchmark::State& state) {
    Raw raw(cachedCatalogue(state.range(0)));
    const std::vector<std::int64_t> keys = raw.loadKeys();
    sqlite3_stmt* fetch = raw.prepare(kFetch);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fetchRow(fetch, keys[i]));
        // Goes round the keys in order and wraps: with 3 keys the index runs 0, 1, 2, 0. An empty
        // key list would make this a division by zero.
        i = (i + 1) % keys.size();
    }
}

void Floor_UpdateRow(benchmark::State& state) {
    Raw raw(workingCopy(state.range(0)));
    sqlite3_stmt* update = raw.prepare("UPDATE Alblums SET Notes = ?1 WHERE Alblum_ID = ?2");
    const char* notes[2] = {"Bought at a fair; mint sleeve.", "Bought at a fair; worn sleeve."};
    int i = 0;
    for (auto _ : state) {
        // The two texts take turns, so each update stores a value that differs from the one
        // before. Every write is its own transaction, as none is opened around it.
        sqlite3_bind_text(update, 1, notes[i++ & 1], -1, SQLITE_STATIC);
        sqlite3_bind_int64(update, 2, state.range(0) / 2 + 1);
        raw.write(update);
    }
}

void Floor_InsertRow(benchmark::State& state) {
    Raw raw(workingCopy(state.range(0)));
    sqlite3_stmt* insert = raw.prepare("INSERT INTO Alblums (Artist, Title) VALUES (?1, ?2)");
    for (auto _ : state) {
        sqlite3_bind_text(insert, 1, "Benchmark Artist", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, "Benchmark Title", -1, SQLITE_STATIC);
        raw.write(insert);
    }
}

void Floor_DeleteRow(benchmark::State& state) {
    Raw raw(workingCopy(state.range(0)));
    sqlite3_stmt* remove = raw.prepare("DELETE FROM Alblums WHERE Alblum_ID = ?1");
    sqlite3_stmt* fetch = raw.prepare(kFetch);
    // Below the keys the record set's Delete benchmark takes; each repetition goes on where
    // the last one stopped, so every DELETE removes a row.
    static std::map<std::int64_t, std::int64_t> nextKey;
    // try_emplace sets the start only on the first call for a size, for example 200000 for 1000000
    // rows. Since key is a reference into the static map, its increments outlast this call.
    std::int64_t& key = nextKey.try_emplace(state.range(0), state.range(0) / 5).first->second;
    for (auto _ : state) {
        sqlite3_bind_int64(remove, 1, key++);
        raw.write(remove);
        // A DELETE that matches nothing still steps to SQLITE_DONE, so write would accept it; only
        // the change count shows that a row went.
        if (sqlite3_changes(raw.db_) != 1) {
            state.SkipWithError("the row was not there");
            break;
        }
        // The key has moved on by now, so this reads the row after the deleted one: delete 200000,
        // then fetch 200001.
        benchmark::DoNotOptimize(fetchRow(fetch, key));
    }
}

// The template argument picks the statement: 0 compares by the column's own collation, 1 by
// NOCASE, 2 by CW_GENERAL. A term that matches no row leaves LIMIT 1 nothing to stop at early.
template <int collation> void scan(benchmark::State& state, const char* term) {
    Raw raw(cachedCatalogue(state.range(0)));
    static constexpr const char* kSql[] = {
        "SELECT Alblum_ID FROM Alblums WHERE Artist = ?1 ORDER BY Alblum_ID LIMIT 1",
        "SELECT Alblum_ID FROM Alblums WHERE Artist = ?1 COLLATE NOCASE ORDER BY Alblum_ID "
        "LIMIT 1",
        "SELECT Alblum_ID FROM Alblums WHERE Artist = ?1 COLLATE CW_GENERAL ORDER BY "
        "Alblum_ID LIMIT 1",
    };
    // This must come before the prepare below: SQLite resolves a collation's name while preparing,
    // and an unknown one would end the run there.
    if (collation == 2) {
        // The store's own order, registered on the raw connection as the store does.
        sqlite3_create_collation_v2(
            raw.db_, kGeneralCollation, SQLITE_UTF8, nullptr,
            [](void*, int na, const void* a, int nb, const void* b) {
                // The lengths are passed on because SQLite does not promise a zero byte at the end
                // of the texts it hands to a collation.
                return compareGeneralText(static_cast<const char*>(a), na,
                                          static_cast<const char*>(b), nb);
            },
            nullptr);
    }
    sqlite3_stmt* find = raw.prepare(kSql[collation]);
    for (auto _ : state) {
        // SQLITE_STATIC makes no copy, so term must live until the loop ends. The reset below is
        // needed too, as a statement still in mid-run refuses a new binding.
        sqlite3_bind_text(find, 1, term, -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(sqlite3_step(find));
        sqlite3_reset(find);
    }
}

void Floor_ScanBinary(benchmark::State& state) {
    scan<0>(state, "Nobody");
}

void Floor_ScanNocase(benchmark::State& state) {
    scan<1>(state, "Nobody");
}

// The general order on one plain scan, beside NOCASE: what folding itself costs.
void Scan_General(benchmark::State& state) {
    scan<2>(state, "Nobody");
    state.SetLabel("floor=Floor_ScanNocase");
}

// The record set's hit term: the middle record's artist in upper case.
void Floor_FindHitNocase(benchmark::State& state) {
    Raw raw(cachedCatalogue(state.range(0)));
    sqlite3_stmt* artist = raw.prepare("SELECT upper(Artist) FROM Alblums WHERE Alblum_ID = ?1");
    sqlite3_bind_int64(artist, 1, state.range(0) / 2);
    QByteArray term;
    if (sqlite3_step(artist) == SQLITE_ROW) {
        // The bytes are copied here because the reset below ends the life of SQLite's own text.
        // SQLite's built-in upper and NOCASE both fold ASCII letters only, so the term still
        // matches the artist it came from.
        term = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(artist, 0)));
    }
    sqlite3_reset(artist);
    scan<1>(state, term.constData());
}

} // namespace

// The three benchmarks that write take writeSizes and run on workingCopy; the others take sizes
// and read the cached catalogue, which they leave unchanged.
BENCHMARK(Floor_KeysetLoad)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_Open)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_FetchById)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor_UpdateRow)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor_InsertRow)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor_DeleteRow)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor_ScanBinary)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_ScanNocase)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Scan_General)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_FindHitNocase)->Apply(sizes)->Unit(benchmark::kMillisecond);

} // namespace cw::bench
