#include "store/keyset_loader.h"

#include "store/side_readers.h"
#include "store/sqlite_database.h"

#include <algorithm>
#include <limits>
#include <new>
#include <sqlite3.h>

namespace cw {
namespace {

using Keys = std::vector<std::int64_t>;

constexpr char kKeysPointer[] = "cw_keyset";
constexpr char kAllSql[] = "SELECT cw_collect_keys(?1, Alblum_ID) FROM Alblums";
constexpr char kRangeSql[] =
    "SELECT cw_collect_keys(?1, Alblum_ID) FROM Alblums WHERE Alblum_ID BETWEEN ?2 AND ?3";
constexpr std::int64_t kMaxReserve = std::int64_t(1) << 22;
// Below this span of keys one pass takes a few tens of milliseconds: not worth connections.
constexpr std::int64_t kMinParallelSpan = 200'000;
constexpr unsigned kMaxRanges = 4;

void collectKey(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
    // The keyset's address is looked up once per scan: sqlite3_value_pointer compares the
    // pointer's type name on every call.
    auto** slot = static_cast<Keys**>(sqlite3_aggregate_context(context, sizeof(Keys*)));
    if (!slot) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (!*slot) {
        *slot = static_cast<Keys*>(sqlite3_value_pointer(argv[0], kKeysPointer));
        if (!*slot) {
            sqlite3_result_error(context, "cw_collect_keys needs a keyset to fill", -1);
            return;
        }
    }
    try {
        (*slot)->push_back(sqlite3_value_int64(argv[1]));
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

void collectDone(sqlite3_context* context) {
    sqlite3_result_null(context);
}

// Prepares sql, registering the collecting aggregate the first time a connection lacks it,
// so no prepared statement is ever expired by a re-registration.
int prepareCollect(sqlite3* conn, const char* sql, sqlite3_stmt** stmt) {
    int rc = sqlite3_prepare_v2(conn, sql, -1, stmt, nullptr);
    if (rc == SQLITE_OK) {
        return rc;
    }
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
    rc = sqlite3_create_function_v2(conn, "cw_collect_keys", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                    nullptr, nullptr, &collectKey, &collectDone, nullptr);
    return rc == SQLITE_OK ? sqlite3_prepare_v2(conn, sql, -1, stmt, nullptr) : rc;
}

// Runs one collecting statement into keys; SQLite's result code.
int collect(sqlite3* conn, const char* sql, Keys& keys, std::int64_t low, std::int64_t high) {
    sqlite3_stmt* stmt = nullptr;
    int rc = prepareCollect(conn, sql, &stmt);
    if (rc == SQLITE_OK) {
        sqlite3_bind_pointer(stmt, 1, &keys, kKeysPointer, nullptr);
        if (sqlite3_bind_parameter_count(stmt) == 3) {
            sqlite3_bind_int64(stmt, 2, low);
            sqlite3_bind_int64(stmt, 3, high);
        }
        rc = sqlite3_step(stmt);
        rc = rc == SQLITE_ROW ? SQLITE_OK : rc;
    }
    sqlite3_finalize(stmt);
    return rc;
}

std::size_t reserveFor(std::int64_t span) {
    return std::size_t(std::clamp<std::int64_t>(span, 0, kMaxReserve));
}

// The key index cut into ranges of equal span, each read on a connection of its own. False
// when that cannot be done; keys is then empty.
bool loadInParallel(Database& db, std::int64_t least, std::int64_t greatest, Keys& keys) {
    const SideReaders readers(db, kMaxRanges);
    const unsigned count = readers.size();
    if (count < 2) {
        return false;
    }
    const std::int64_t span = greatest - least + 1;
    std::vector<Keys> parts(count);
    std::vector<int> results(count, SQLITE_OK);
    keys.reserve(reserveFor(span)); // the first range fills keys itself
    readers.run([&](unsigned i) {
        Keys& part = i == 0 ? keys : parts[i];
        // The outer ranges are open-ended, so nothing falls outside through a concurrent write.
        const std::int64_t low =
            i == 0 ? std::numeric_limits<std::int64_t>::min() : least + span * i / count;
        const std::int64_t high = i + 1 == count ? std::numeric_limits<std::int64_t>::max()
                                                 : least + span * (i + 1) / count - 1;
        try {
            if (i > 0) {
                part.reserve(reserveFor(span / count + 1));
            }
            results[i] = collect(readers.connection(i), kRangeSql, part, low, high);
        } catch (const std::bad_alloc&) {
            results[i] = SQLITE_NOMEM;
        }
    });
    if (std::any_of(results.begin(), results.end(), [](int rc) { return rc != SQLITE_OK; })) {
        keys.clear();
        return false;
    }
    for (unsigned i = 1; i < count; ++i) {
        keys.insert(keys.end(), parts[i].begin(), parts[i].end());
        Keys().swap(parts[i]);
    }
    return true;
}

} // namespace

// The keys are gathered by an aggregate inside one step of each statement: handing every row
// back through sqlite3_step costs half as much again at a million records. A large key span
// is read in ranges side by side.
Keys loadKeyset(Database& db) {
    Keys keys;
    const std::int64_t least = db.queryInt("SELECT min(Alblum_ID) FROM Alblums");
    const std::int64_t greatest = db.queryInt("SELECT max(Alblum_ID) FROM Alblums");
    const bool wide = greatest - least >= kMinParallelSpan;
    if (!wide || !loadInParallel(db, least, greatest, keys)) {
        // The greatest key bounds the count; reserving it (within reason) spares the copies
        // of a growing vector, and reserve that is never touched is not resident memory.
        keys.reserve(reserveFor(greatest));
        const int rc = collect(db.handle(), kAllSql, keys, 0, 0);
        if (rc != SQLITE_OK) {
            db.fail(rc, QStringLiteral("Cannot read"));
        }
    }
    // The key index and the table are both walked in ascending key order; the check costs
    // little and keeps the order should a planner ever choose otherwise.
    if (!std::is_sorted(keys.begin(), keys.end())) {
        std::sort(keys.begin(), keys.end());
    }
    // Keys far apart (another tool's numbering) leave most of the reserve unused.
    if (keys.capacity() > 2 * keys.size() + 65536) {
        keys.shrink_to_fit();
    }
    return keys;
}

} // namespace cw
