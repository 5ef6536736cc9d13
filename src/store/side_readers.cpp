#include "store/side_readers.h"

#include "store/general_collation.h"
#include "store/sqlite_database.h"

#include <algorithm>
#include <sqlite3.h>
#include <system_error>
#include <thread>

namespace cw {
namespace {

sqlite3* openReader(const char* file) {
    sqlite3* conn = nullptr;
    if (sqlite3_open_v2(file, &conn, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(conn);
        return nullptr;
    }
    sqlite3_extended_result_codes(conn, 1);
    // A side reader only scans its range once; a page cache would only hold memory.
    sqlite3_exec(conn, "PRAGMA cache_size = -128", nullptr, nullptr, nullptr);
    sqlite3_db_config(conn, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(conn, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    try {
        registerGeneralCollation(conn);
    } catch (const DbError&) {
        sqlite3_close_v2(conn);
        return nullptr;
    }
    // Reading the schema takes a shared lock: a file held exclusively elsewhere fails here.
    if (sqlite3_exec(conn, "SELECT 1 FROM Alblums LIMIT 0", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(conn);
        return nullptr;
    }
    return conn;
}

} // namespace

SideReaders::SideReaders(Database& db, unsigned wanted) {
    connections_.push_back(db.handle());
    const unsigned count = std::min(wanted, std::thread::hardware_concurrency());
    const char* file = sqlite3_db_filename(db.handle(), "main");
    if (count < 2 || !file || !*file || !sqlite3_get_autocommit(db.handle())) {
        return;
    }
    for (unsigned i = 1; i < count; ++i) {
        sqlite3* conn = openReader(file);
        if (!conn) {
            break;
        }
        connections_.push_back(conn);
    }
}

SideReaders::~SideReaders() {
    for (unsigned i = 1; i < connections_.size(); ++i) {
        sqlite3_close_v2(connections_[i]);
    }
}

void SideReaders::run(const std::function<void(unsigned)>& task) const {
    std::vector<unsigned> unstarted;
    {
        std::vector<std::jthread> workers;
        for (unsigned i = 1; i < size(); ++i) {
            try {
                workers.emplace_back(task, i);
            } catch (const std::system_error&) {
                unstarted.push_back(i);
            }
        }
        task(0);
        for (const unsigned i : unstarted) {
            task(i);
        }
    } // the workers are joined here
}

void SideReaders::interruptAbove(unsigned slot) const {
    for (unsigned i = slot + 1; i < size(); ++i) {
        sqlite3_interrupt(connections_[i]);
    }
}

} // namespace cw
