/*
 * Gives the floor benchmarks direct SQLite access: a connection that owns its prepared statements,
 * a row fetch, and a set of read-only connections that split the ids into ranges for parallel
 * reading. A caller prepares a statement once, then binds and steps it repeatedly; the connection
 * finalises it at the end. RangeReaders takes the least and greatest id when built, and low and
 * high derive each thread's bounds from them. SQLite errors that are checked here end the process
 * instead of being returned.
 */
#include "raw_connection.h"

#include "store/general_collation.h"
#include "store/side_readers.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

namespace cw::bench {
namespace {

// db is null when SQLite could not even allocate a handle, hence the fallback text.
[[noreturn]] void fail(sqlite3* db, const char* doing) {
    std::fprintf(stderr, "floor: %s: %s\n", doing, db ? sqlite3_errmsg(db) : "no connection");
    std::exit(1);
}

} // namespace

const char kFetchRowSql[] = "SELECT Alblum_ID, Artist, Title, Label, MediaType, MusicType, Value, "
                            "YearRecorded, DatePurchased, Notes FROM Alblums WHERE Alblum_ID = ?1";

RawConnection::RawConnection(const QString& path, Journal journal, bool readOnly) {
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr) != SQLITE_OK) {
        fail(db_, qPrintable(path));
    }
    // The store's own order, registered on the raw connection as the store does.
    sqlite3_create_collation_v2(
        db_, kGeneralCollation, SQLITE_UTF8, nullptr,
        [](void*, int na, const void* a, int nb, const void* b) {
            // SQLite passes lengths in bytes and text that need not end in a null, so both lengths
            // go along.
            return compareGeneralText(static_cast<const char*>(a), na, static_cast<const char*>(b),
                                      nb);
        },
        nullptr);
    if (!readOnly) {
        if (journal == Journal::Rollback) {
            exec("PRAGMA journal_mode = DELETE");
        } else if (journal == Journal::Wal) {
            exec("PRAGMA journal_mode = WAL");
        }
        // Unlike WAL mode, which is recorded in the file, synchronous belongs to the connection
        // and has to be set on each one.
        exec("PRAGMA synchronous = FULL");
    }
}

RawConnection::~RawConnection() {
    // Statements go first: with one left over, sqlite3_close_v2 would put off the real close until
    // it was finalised.
    for (sqlite3_stmt* s : statements_) {
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(db_);
}

// The connection keeps ownership, so callers must not finalise the result. PERSISTENT tells SQLite
// that the statement will be kept and reused.
sqlite3_stmt* RawConnection::prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
        fail(db_, sql);
    }
    statements_.push_back(s);
    return s;
}

// A statement that returns a row ends the run too. The reset keeps the bindings, so a caller
// rebinds just what changes.
void RawConnection::write(sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE) {
        fail(db_, "write");
    }
    sqlite3_reset(s);
}

void RawConnection::exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(db_, sql);
    }
}

std::int64_t RawConnection::queryInt(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
        fail(db_, sql);
    }
    // No row gives 0, and so does NULL, which is what min and max return for an empty table.
    const std::int64_t value = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_finalize(s);
    return value;
}

std::vector<std::int64_t> RawConnection::loadKeys() {
    return loadKeys(std::numeric_limits<std::int64_t>::min(),
                    std::numeric_limits<std::int64_t>::max());
}

// Both ends are inclusive; low above high gives an empty list.
std::vector<std::int64_t> RawConnection::loadKeys(std::int64_t low, std::int64_t high) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "SELECT Alblum_ID FROM Alblums WHERE Alblum_ID BETWEEN ?1 AND ?2 "
                           "ORDER BY Alblum_ID",
                           -1, &s, nullptr) != SQLITE_OK) {
        fail(db_, "keys");
    }
    sqlite3_bind_int64(s, 1, low);
    sqlite3_bind_int64(s, 2, high);
    std::vector<std::int64_t> keys;
    while (sqlite3_step(s) == SQLITE_ROW) {
        keys.push_back(sqlite3_column_int64(s, 0));
    }
    sqlite3_finalize(s);
    return keys;
}

// Expects a statement with ten result columns and the id as its first parameter. An id that is not
// there gives 0 bytes.
std::size_t fetchRow(sqlite3_stmt* fetch, std::int64_t key) {
    sqlite3_bind_int64(fetch, 1, key);
    std::size_t bytes = 0;
    if (sqlite3_step(fetch) == SQLITE_ROW) {
        for (int c = 0; c < 10; ++c) {
            // Asking for text first turns numbers into text, so the length below is that of the
            // text: id 1234 adds 4 bytes, a NULL none.
            benchmark::DoNotOptimize(sqlite3_column_text(fetch, c));
            bytes += std::size_t(sqlite3_column_bytes(fetch, c));
        }
    }
    // Also ends the statement's read, which would otherwise stay open until the next fetch.
    sqlite3_reset(fetch);
    return bytes;
}

unsigned floorThreads(std::int64_t records) {
    return SideReading{}.readersFor(records);
}

// count must be at least 1, as the first connection also looks up the id bounds.
RangeReaders::RangeReaders(const QString& path, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        connections_.push_back(std::make_unique<RawConnection>(path, Journal::Untouched, true));
    }
    least_ = connections_.front()->queryInt("SELECT min(Alblum_ID) FROM Alblums");
    greatest_ = connections_.front()->queryInt("SELECT max(Alblum_ID) FROM Alblums");
}

void RangeReaders::run(const std::function<void(unsigned)>& task) const {
    // jthread joins when destroyed, so leaving this function waits for the workers. Task runs
    // concurrently and should keep to its own range's connection and results.
    std::vector<std::jthread> workers;
    for (unsigned i = 1; i < size(); ++i) {
        workers.emplace_back(task, i);
    }
    task(0);
}

std::int64_t RangeReaders::low(unsigned i) const {
    const std::int64_t span = greatest_ - least_ + 1;
    // Multiplying before dividing spreads the remainder. Ids 1 to 10 over 4 readers start at 3, 6
    // and 8 after the open first range. The split is by id value, so gaps in the ids make the
    // ranges hold unequal numbers of records.
    return i == 0 ? std::numeric_limits<std::int64_t>::min() : least_ + span * i / size();
}

std::int64_t RangeReaders::high(unsigned i) const {
    // Ending one below the next start leaves no gap or overlap: in that example range 1 is 3 to 5.
    return i + 1 == size() ? std::numeric_limits<std::int64_t>::max() : low(i + 1) - 1;
}

} // namespace cw::bench
