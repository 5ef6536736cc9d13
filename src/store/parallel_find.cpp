#include "store/parallel_find.h"

#include "store/record_sql.h"
#include "store/side_readers.h"
#include "store/sqlite_database.h"

#include <atomic>
#include <functional>
#include <limits>
#include <sqlite3.h>

namespace cw {
namespace {

// Below this a single scan takes a few tens of milliseconds: not worth the connections.
constexpr std::size_t kMinKeys = 200'000;
constexpr unsigned kMaxRanges = 4;

struct Range {
    Range() = default;
    Range(const Range&) = delete;
    Range& operator=(const Range&) = delete;
    ~Range() { sqlite3_finalize(stmt); }

    sqlite3_stmt* stmt = nullptr;
    std::int64_t found = -1;
    int rc = SQLITE_OK;
};

// cut(i, count) is the first key of range i of count (i from 1).
std::optional<std::int64_t>
findInRanges(Database& db, Field field, const QByteArray& term,
             const std::function<std::int64_t(unsigned, unsigned)>& cut) {
    const SideReaders readers(db, kMaxRanges);
    const unsigned count = readers.size();
    if (count < 2) {
        return std::nullopt;
    }
    const QByteArray sql = findFirstInRangeSql(field);
    std::vector<Range> ranges(count);
    for (unsigned i = 0; i < count; ++i) {
        // The outer ranges are open-ended, so a record stored meanwhile is not missed.
        const std::int64_t low = i == 0 ? std::numeric_limits<std::int64_t>::min() : cut(i, count);
        const std::int64_t high =
            i + 1 == count ? std::numeric_limits<std::int64_t>::max() : cut(i + 1, count) - 1;
        sqlite3_stmt*& stmt = ranges[i].stmt;
        if (sqlite3_prepare_v2(readers.connection(i), sql.constData(), int(sql.size()), &stmt,
                               nullptr) != SQLITE_OK) {
            return std::nullopt;
        }
        // The term is the caller's and outlives every scan.
        sqlite3_bind_text64(stmt, 1, term.constData(), sqlite3_uint64(term.size()), SQLITE_STATIC,
                            SQLITE_UTF8);
        sqlite3_bind_int64(stmt, 2, low);
        sqlite3_bind_int64(stmt, 3, high);
    }

    std::atomic<unsigned> firstMatch{count};
    readers.run([&](unsigned i) {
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
            readers.interruptAbove(i);
        }
        sqlite3_reset(range.stmt);
    });

    // The lowest range that matched wins; every range below it has run to its end.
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

} // namespace

std::optional<std::int64_t> findFirstKeyInParallel(Database& db, Field field,
                                                   const QByteArray& term,
                                                   const std::vector<std::int64_t>& keys) {
    if (keys.size() < kMinKeys) {
        return std::nullopt;
    }
    return findInRanges(db, field, term, [&keys](unsigned i, unsigned count) {
        return keys[i * keys.size() / count];
    });
}

std::optional<std::int64_t> findFirstKeyInParallel(Database& db, Field field,
                                                   const QByteArray& term, std::int64_t lowestKey,
                                                   std::int64_t highestKey) {
    if (highestKey < lowestKey || std::uint64_t(highestKey - lowestKey) + 1 < kMinKeys) {
        return std::nullopt;
    }
    const std::int64_t span = highestKey - lowestKey + 1;
    return findInRanges(db, field, term, [lowestKey, span](unsigned i, unsigned count) {
        return lowestKey + span / count * i;
    });
}

} // namespace cw
