/*
 * Gives tests a scratch current directory, whole-file reads and writes, and direct SQLite access
 * to catalogue files. The SQL helpers each open their own connection and close it again, so none
 * is held between calls. Failures are thrown as std::runtime_error, which stops a test whose
 * set-up is broken; readAll is the exception and returns empty bytes.
 */
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>
#include <stdexcept>

namespace cw::test {

// The old directory is noted before the switch, because the destructor has to go back to it. If
// the switch fails the constructor throws with the current directory unchanged.
TempCurrentDir::TempCurrentDir() : previous_(QDir::currentPath()) {
    if (!dir_.isValid() || !QDir::setCurrent(dir_.path())) {
        throw std::runtime_error("cannot make a temporary current directory");
    }
}

TempCurrentDir::~TempCurrentDir() {
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time QTemporaryDir removes it.
    QDir::setCurrent(previous_);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write test file");
    }
}

void execSql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must be closed too.
        sqlite3_close(db);
        throw std::runtime_error("cannot open test database");
    }
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    // Copied first, because the next line frees SQLite's own text.
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        throw std::runtime_error("test SQL failed: " + message);
    }
}

void makeToolCatalogue(const QString& path,
                       const std::vector<std::pair<std::int64_t, QString>>& albums,
                       const char* journalMode) {
    // The journal mode is set ahead of the tables and outside a transaction, as SQLite cannot
    // enter or leave WAL inside one.
    const QByteArray setup =
        QByteArray("PRAGMA journal_mode = ") + journalMode +
        "; PRAGMA application_id = 1129793073; PRAGMA user_version = 1; "
        "CREATE TABLE Alblums (Alblum_ID INTEGER PRIMARY KEY AUTOINCREMENT, Artist TEXT, "
        "Title TEXT, Label TEXT, MediaType TEXT, MusicType TEXT, Value TEXT, "
        "YearRecorded INTEGER, DatePurchased TEXT, Notes TEXT)";
    execSql(path, setup.constData());
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT INTO Alblums (Alblum_ID, Artist) VALUES (?, ?)", -1,
                                 &insert, nullptr) == SQLITE_OK;
    for (const auto& [key, artist] : albums) {
        if (!ok) {
            break;
        }
        const QByteArray text = artist.toUtf8();
        ok = sqlite3_bind_int64(insert, 1, key) == SQLITE_OK &&
             sqlite3_bind_text(insert, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT) ==
                 SQLITE_OK &&
             sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    // Finalizing a null statement does nothing, so this also serves when preparing failed. After a
    // failed insert the COMMIT is skipped, and closing the connection rolls the rows back.
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok) {
        throw std::runtime_error("cannot make the tool's catalogue");
    }
}

} // namespace cw::test

namespace cw::test {

QByteArray storedContent(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open test database");
    }
    QByteArray out;
    for (const char* sql : {"SELECT type, name, sql FROM sqlite_schema ORDER BY name",
                            "SELECT * FROM sqlite_sequence", "SELECT * FROM Alblums"}) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
            // A table that does not exist is written as a marker line, so its absence shows in a
            // comparison.
            out += "(none)\n";
            sqlite3_finalize(s);
            continue;
        }
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const int type = sqlite3_column_type(s, c);
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, c));
                // Each value is its SQLite type number and its bytes in hex. The integer 12 has
                // type 1 and is read as the text "12", giving "1:3132"; the text '12' gives
                // "3:3132". The type is fetched before the blob, since reading the blob may
                // convert the value.
                out += QByteArray::number(type) + ":" +
                       QByteArray(bytes, sqlite3_column_bytes(s, c)).toHex() + " ";
            }
            out += "\n";
        }
        sqlite3_finalize(s);
        // The loop also ends on an error, which must not pass for a shorter table.
        if (rc != SQLITE_DONE) {
            sqlite3_close(db);
            throw std::runtime_error("cannot read test database");
        }
    }
    sqlite3_close(db);
    return out;
}

} // namespace cw::test
