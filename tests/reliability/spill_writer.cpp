// spill_writer PATH [SQL]: as another SQLite tool would, runs SQL on PATH, then waits to be
// killed. Without SQL: in the rollback journal, begins a large transaction with a tiny page
// cache, so SQLite writes its uncommitted pages into the file (the journal holding the old
// ones). Prints "spilled" when SQL has run.
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        return 2;
    }
    const char* sql =
        argc == 3 ? argv[2]
                  : "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 2; BEGIN IMMEDIATE; "
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                    "3000) INSERT INTO Alblums (Artist, Notes) SELECT 'Spilled ' || i, "
                    "printf('%.250c', 'x') FROM n";
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK) {
        return 1;
    }
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 1;
    }
    std::printf("spilled\n");
    std::fflush(stdout);
    for (;;) {
        ::pause();
    }
}
