// needle_writer PATH RECORDS: another program writing the catalogue while Cratewise searches it.
// Every committed state holds exactly one album whose artist is "Needle": each transaction
// takes the name from the album that has it and gives it to another, chosen at random among
// the keys 1 .. RECORDS. Writes until its standard input closes, then prints how many
// transactions it committed. Says "ready" once the first has been committed.
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <random>
#include <sqlite3.h>
#include <unistd.h>

namespace {

bool inputClosed() {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0) {
        return false;
    }
    char c = 0;
    return read(STDIN_FILENO, &c, 1) <= 0;
}

bool run(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: needle_writer PATH RECORDS\n");
        return 2;
    }
    const long records = std::atol(argv[2]);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    sqlite3_busy_timeout(db, 10000);
    // As fast as it can: the more commits land while the searches run, the better the test.
    run(db, "PRAGMA synchronous = OFF");
    sqlite3_stmt* take = nullptr;
    sqlite3_stmt* give = nullptr;
    sqlite3_prepare_v2(db, "UPDATE Alblums SET Artist = 'Hay' WHERE Artist = 'Needle'", -1, &take,
                       nullptr);
    sqlite3_prepare_v2(db, "UPDATE Alblums SET Artist = 'Needle' WHERE Alblum_ID = ?1", -1, &give,
                       nullptr);
    if (!take || !give) {
        std::fprintf(stderr, "cannot prepare: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    std::mt19937 rng(20261218);
    std::uniform_int_distribution<long> pick(1, records);
    long commits = 0;
    while (!inputClosed()) {
        if (!run(db, "BEGIN IMMEDIATE")) {
            continue;
        }
        sqlite3_bind_int64(give, 1, pick(rng));
        const bool written = sqlite3_step(take) == SQLITE_DONE && sqlite3_step(give) == SQLITE_DONE;
        sqlite3_reset(take);
        sqlite3_reset(give);
        if (!written || !run(db, "COMMIT")) {
            run(db, "ROLLBACK");
            continue;
        }
        if (++commits == 1) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
    sqlite3_finalize(take);
    sqlite3_finalize(give);
    sqlite3_close(db);
    std::printf("%ld\n", commits);
    return 0;
}
