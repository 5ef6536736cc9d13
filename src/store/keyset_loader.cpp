#include "keyset_loader.h"

#include "sqlite_database.h"

#include <algorithm>
#include <new>
#include <sqlite3.h>

namespace cw {
namespace {

using Keys = std::vector<std::int64_t>;

constexpr char kKeysPointer[] = "cw_keyset";
constexpr char kSql[] = "SELECT cw_collect_keys(?1, Alblum_ID) FROM Alblums";
constexpr std::int64_t kMaxReserve = std::int64_t(1) << 22;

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

sqlite3_stmt* prepareCollect(Database& db) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db.handle(), kSql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        return stmt;
    }
    // Registered once per connection, the first time it is missing, so no prepared
    // statement is ever expired by a re-registration.
    sqlite3_finalize(stmt);
    stmt = nullptr;
    rc = sqlite3_create_function_v2(db.handle(), "cw_collect_keys", 2,
                                    SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr, &collectKey,
                                    &collectDone, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_prepare_v2(db.handle(), kSql, -1, &stmt, nullptr);
    }
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        db.fail(rc, QStringLiteral("Cannot read"));
    }
    return stmt;
}

} // namespace

// The keys are gathered by an aggregate inside one step of the statement: handing each row
// back through sqlite3_step costs half as much again at a million records.
Keys loadKeyset(Database& db) {
    Keys keys;
    // The greatest key bounds the count; reserving it (within reason) spares the copies of a
    // growing vector, and reserve that is never touched is not resident memory.
    const std::int64_t greatest = db.queryInt("SELECT max(Alblum_ID) FROM Alblums");
    keys.reserve(size_t(std::clamp<std::int64_t>(greatest, 0, kMaxReserve)));
    sqlite3_stmt* stmt = prepareCollect(db);
    sqlite3_bind_pointer(stmt, 1, &keys, kKeysPointer, nullptr);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        db.fail(rc, QStringLiteral("Cannot read"));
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
