#include "parallel_find.h"

#include "general_collation.h"
#include "record_sql.h"
#include "sqlite_database.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <sqlite3.h>
#include <system_error>
#include <thread>

namespace cw {
namespace {

// Below this a single scan takes a few tens of milliseconds: not worth the connections.
constexpr std::size_t kMinKeys = 200'000;
constexpr unsigned kMaxRanges = 4;

// One key range with the connection and statement that scan it.
struct Range {
    Range() = default;
    Range(const Range&) = delete;
    Range& operator=(const Range&) = delete;
    ~Range() {
        sqlite3_finalize(stmt);
        if (own) {
            sqlite3_close_v2(conn);
        }
    }

    sqlite3* conn = nullptr;
    bool own = false; // a connection of its own, closed with the range
    sqlite3_stmt* stmt = nullptr;
    std::int64_t found = -1;
    int rc = SQLITE_OK;
};

sqlite3* openReader(const char* file) {
    sqlite3* conn = nullptr;
    if (sqlite3_open_v2(file, &conn, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(conn);
        return nullptr;
    }
    sqlite3_db_config(conn, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(conn, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    try {
        registerGeneralCollation(conn);
    } catch (const DbError&) {
        sqlite3_close_v2(conn);
        return nullptr;
    }
    return conn;
}

bool prepareRange(Range& range, const QByteArray& sql, const QByteArray& term, std::int64_t low,
                  std::int64_t high) {
    if (sqlite3_prepare_v2(range.conn, sql.constData(), int(sql.size()), &range.stmt, nullptr) !=
        SQLITE_OK) {
        return false;
    }
    // The term outlives every scan: it is the caller's.
    sqlite3_bind_text64(range.stmt, 1, term.constData(), sqlite3_uint64(term.size()), SQLITE_STATIC,
                        SQLITE_UTF8);
    sqlite3_bind_int64(range.stmt, 2, low);
    sqlite3_bind_int64(range.stmt, 3, high);
    return true;
}

} // namespace

std::optional<std::int64_t> findFirstKeyInParallel(Database& db, int field, const QByteArray& term,
                                                   const std::vector<std::int64_t>& keys) {
    const unsigned count = std::min(kMaxRanges, std::thread::hardware_concurrency());
    const char* file = sqlite3_db_filename(db.handle(), "main");
    // Other connections would not see what an open transaction of db has written.
    if (keys.size() < kMinKeys || count < 2 || !file || !*file ||
        !sqlite3_get_autocommit(db.handle())) {
        return std::nullopt;
    }
    const QByteArray sql = findFirstInRangeSql(field);
    std::vector<Range> ranges(count);
    for (unsigned i = 0; i < count; ++i) {
        // The outer ranges are open-ended, so a record stored meanwhile is not missed.
        const std::int64_t low =
            i == 0 ? std::numeric_limits<std::int64_t>::min() : keys[i * keys.size() / count];
        const std::int64_t high = i + 1 == count ? std::numeric_limits<std::int64_t>::max()
                                                 : keys[(i + 1) * keys.size() / count] - 1;
        Range& range = ranges[i];
        range.own = i > 0;
        range.conn = i == 0 ? db.handle() : openReader(file);
        if (!range.conn || !prepareRange(range, sql, term, low, high)) {
            return std::nullopt;
        }
    }

    std::atomic<unsigned> firstMatch{count};
    auto scan = [&](unsigned i) {
        Range& range = ranges[i];
        if (firstMatch.load() < i) {
            range.rc = SQLITE_INTERRUPT; // a lower range has matched already
            return;
        }
        range.rc = sqlite3_step(range.stmt);
        if (range.rc == SQLITE_ROW) {
            range.found = sqlite3_column_int64(range.stmt, 0);
            unsigned seen = firstMatch.load();
            while (i < seen && !firstMatch.compare_exchange_weak(seen, i)) {
            }
            for (unsigned j = i + 1; j < count; ++j) {
                sqlite3_interrupt(ranges[j].conn);
            }
        }
        sqlite3_reset(range.stmt);
    };
    {
        std::vector<std::jthread> workers;
        std::vector<unsigned> unstarted;
        for (unsigned i = 1; i < count; ++i) {
            try {
                workers.emplace_back(scan, i);
            } catch (const std::system_error&) {
                unstarted.push_back(i);
            }
        }
        scan(0);
        for (const unsigned i : unstarted) {
            scan(i);
        }
    } // the workers are joined here

    for (const Range& range : ranges) {
        if (range.rc == SQLITE_ROW) {
            return range.found;
        }
        if (range.rc != SQLITE_DONE) {
            return std::nullopt;
        }
    }
    return -1;
}

} // namespace cw
