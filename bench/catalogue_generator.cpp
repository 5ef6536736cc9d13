/*
 * Builds a catalogue file for the benchmarks by creating it through the store and then filling it
 * over a separate raw SQLite connection. A row maker chosen by kind writes each album into one
 * reused row, whose fields are bound to a single prepared INSERT and stepped inside one
 * transaction. The bound texts are borrowed, not copied, so the order make, bind, step, reset has
 * to stay. Failures on the way surface as a DbError carrying SQLite's own message.
 */
#include "catalogue_generator.h"

#include "generator/generated_row.h"
#include "store/catalogue_file.h"
#include "store/db_error.h"

#include <memory>
#include <sqlite3.h>

namespace cw::bench {
namespace {

// DONE and ROW count as success because sqlite3_step returns them. The message comes from the
// connection's latest call, so check right after the call that may have failed.
void check(sqlite3* db, int rc, const char* doing) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw DbError(rc, QStringLiteral("Generating the catalogue: %1: %2")
                              .arg(QLatin1String(doing), QString::fromUtf8(sqlite3_errmsg(db))));
    }
}

// SQLITE_STATIC makes SQLite keep the pointer, so text must stay alive and unchanged until the
// step is over. A present but empty text is stored as an empty string, not as NULL.
void bindText(sqlite3_stmt* s, int column, bool present, const std::string& text) {
    if (present) {
        sqlite3_bind_text(s, column, text.data(), int(text.size()), SQLITE_STATIC);
    } else {
        sqlite3_bind_null(s, column);
    }
}

} // namespace

const char* kindName(CatalogueKind kind) {
    return kind == CatalogueKind::LongTail ? "longtail" : "classic";
}

// Matches exactly, letter case included; another spelling gives nullopt.
std::optional<CatalogueKind> kindFromName(const std::string& name) {
    if (name == "classic") {
        return CatalogueKind::Classic;
    }
    if (name == "longtail") {
        return CatalogueKind::LongTail;
    }
    return std::nullopt;
}

void generateCatalogue(const QString& path, std::int64_t count, std::uint32_t seed,
                       CatalogueKind kind) {
    createCatalogueFile(path);
    // A plain connection of its own: the file is new and nobody else has it.
    sqlite3* conn = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &conn, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        // A failed open normally still yields a handle, which holds the reason and must be closed,
        // so the message is copied out first.
        const QString reason = QString::fromUtf8(sqlite3_errmsg(conn));
        sqlite3_close(conn);
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("Generating the catalogue: %1: %2").arg(path, reason));
    }
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(conn, &sqlite3_close);
    // A file being generated is thrown away if anything fails, so it needs no journal and no
    // syncs; a large cache keeps the pages of the growing table and its index in memory.
    for (const char* pragma : {"PRAGMA journal_mode = OFF", "PRAGMA synchronous = OFF",
                               "PRAGMA locking_mode = EXCLUSIVE", "PRAGMA cache_size = -131072"}) {
        // These run before BEGIN, since SQLite does not change the journal mode or synchronous
        // setting inside a transaction. A negative cache_size counts KiB: -131072 is 128 MiB.
        check(conn, sqlite3_exec(conn, pragma, nullptr, nullptr, nullptr), pragma);
    }
    const std::unique_ptr<RowMaker> rows =
        kind == CatalogueKind::LongTail ? makeLongTailRows(seed, count) : makeClassicRows(seed);
    sqlite3_stmt* insert = nullptr;
    check(conn,
          sqlite3_prepare_v2(conn,
                             "INSERT INTO Alblums (Artist, Title, Label, MediaType, MusicType, "
                             "Value, YearRecorded, DatePurchased, Notes) VALUES (?1, ?2, ?3, ?4, "
                             "?5, ?6, ?7, ?8, ?9)",
                             -1, &insert, nullptr),
          "prepare");
    // Declared after closer and so destroyed before it: sqlite3_close refuses a connection that
    // still has an unfinalised statement.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finaliser(insert,
                                                                          &sqlite3_finalize);
    check(conn, sqlite3_exec(conn, "BEGIN", nullptr, nullptr, nullptr), "BEGIN");
    GeneratedRow row;
    for (std::int64_t i = 0; i < count; ++i) {
        rows->make(i, row);
        bindText(insert, 1, true, row.artist);
        bindText(insert, 2, true, row.title);
        bindText(insert, 3, row.hasLabel, row.label);
        bindText(insert, 4, true, row.media);
        bindText(insert, 5, true, row.music);
        bindText(insert, 6, row.hasValue, row.value);
        if (row.hasYear) {
            sqlite3_bind_int64(insert, 7, row.year);
        } else {
            sqlite3_bind_null(insert, 7);
        }
        bindText(insert, 8, row.hasDate, row.date);
        bindText(insert, 9, row.hasNotes, row.notes);
        check(conn, sqlite3_step(insert), "INSERT");
        // Without the reset the next round's binds would be refused.
        sqlite3_reset(insert);
    }
    check(conn, sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr), "COMMIT");
}

} // namespace cw::bench
