/*
 * Builds a catalogue file of made-up albums that depends only on its arguments. The file is
 * created first, then reopened on a raw connection tuned for bulk loading, and one prepared INSERT
 * is run per album inside a single transaction. A row maker chosen by kind refills one shared row,
 * while the key is counted separately so that gaps can be put in. SQLite failures that are checked
 * end in a DbError.
 */
#include "catalogue_generator.h"

#include "generator/generated_row.h"
#include "store/catalogue_file.h"
#include "store/db_error.h"

#include <algorithm>
#include <memory>
#include <random>
#include <sqlite3.h>

namespace cw::bench {
namespace {

// One check serves exec, prepare and step, because DONE and ROW count as success beside OK. The
// text comes from the connection's latest error, so call it straight after the call it judges.
void check(sqlite3* db, int rc, const char* doing) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw DbError(rc, QStringLiteral("Generating the catalogue: %1: %2")
                              .arg(QLatin1String(doing), QString::fromUtf8(sqlite3_errmsg(db))));
    }
}

// SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the string must stay
// unchanged until the statement has been stepped.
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

const char* gapsSuffix(KeyGaps gaps) {
    return gaps == KeyGaps::Deleted ? "-gaps" : "";
}

// The inverse of kindName; the match is exact, so "Classic" with a capital gives nullopt.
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
                       CatalogueKind kind, KeyGaps gaps) {
    createCatalogueFile(path);
    // A plain connection of its own: the file is new and nobody else has it.
    sqlite3* conn = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &conn, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close. A failed open
        // can still leave a handle that needs closing.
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
        check(conn, sqlite3_exec(conn, pragma, nullptr, nullptr, nullptr), pragma);
    }
    const std::unique_ptr<RowMaker> rows =
        kind == CatalogueKind::LongTail ? makeLongTailRows(seed, count) : makeClassicRows(seed);
    sqlite3_stmt* insert = nullptr;
    check(conn,
          sqlite3_prepare_v2(conn,
                             "INSERT INTO Alblums (Artist, Title, Label, MediaType, MusicType, "
                             "Value, YearRecorded, DatePurchased, Notes, Alblum_ID) VALUES (?1, "
                             "?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                             -1, &insert, nullptr),
          "prepare");
    // Declared after closer and so destroyed before it: sqlite3_close refuses a connection that
    // still has unfinalised statements.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finaliser(insert,
                                                                          &sqlite3_finalize);
    check(conn, sqlite3_exec(conn, "BEGIN", nullptr, nullptr, nullptr), "BEGIN");
    GeneratedRow row;
    // The gaps come from a generator of their own, so the albums are the same with or without.
    std::minstd_rand gapLengths(seed);
    // A million albums give a gap before every 100th. Under 10,000 the division gives 0, and the
    // floor of 1 keeps the modulo below from dividing by zero.
    const std::int64_t gapEvery = std::max<std::int64_t>(1, count / kGapCount);
    std::int64_t key = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        rows->make(i, row);
        if (i == count / 2) {
            row.artist = kMiddleArtist;
        }
        ++key;
        // A range missing before the album (before the first too: its key was deleted).
        if (gaps == KeyGaps::Deleted && i % gapEvery == 0 && i / gapEvery < kGapCount) {
            // Skips 1 to 16 keys: if the first draw leaves remainder 4, key goes from 1 to 6 and
            // keys 1 to 5 are missing. With 19,999 albums gapEvery is 1, so the kGapCount limit
            // stops the gaps after the first 10,000.
            key += 1 + std::int64_t(gapLengths() % 16);
        }
        sqlite3_bind_int64(insert, 10, key);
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
        // A stepped statement must be reset before it takes new bindings, and only then may the
        // row be refilled.
        sqlite3_reset(insert);
    }
    check(conn, sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr), "COMMIT");
}

} // namespace cw::bench
