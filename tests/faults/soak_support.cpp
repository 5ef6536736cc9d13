/*
 * Provides the soak run's surroundings and its independent view of the catalogue file. Two scope
 * objects change process-wide state, TMPDIR and Qt's message handler, and put it back when
 * destroyed. A reader steps a prepared SELECT on its own SQLite connection, and a free function
 * renders the model's rows in the same comma-joined form, so the two lists compare as plain text.
 */
#include "soak_support.h"

#include <QDir>
#include <sqlite3.h>

namespace cw::soak {
namespace {

// Global because a Qt message handler is a plain function without state. Guards must not nest: a
// second would save quietHandler here, which would then forward to itself.
QtMessageHandler previousHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) {
        return;
    }
    if (previousHandler) {
        previousHandler(type, context, message);
    }
}

} // namespace

std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
    bool ok = false;
    const std::uint64_t n = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? n : fallback;
}

// The flag is kept beside the value because qgetenv gives an empty array both for an unset and for
// an empty variable.
InMemoryTempFolder::InMemoryTempFolder()
    : previous_(qgetenv("TMPDIR")), wasSet_(qEnvironmentVariableIsSet("TMPDIR")) {
    if (QDir(QStringLiteral("/dev/shm")).exists()) {
        qputenv("TMPDIR", "/dev/shm");
    }
}

InMemoryTempFolder::~InMemoryTempFolder() {
    if (wasSet_) {
        qputenv("TMPDIR", previous_);
    } else {
        qunsetenv("TMPDIR");
    }
}

QuietOffscreenWarnings::QuietOffscreenWarnings() {
    previousHandler = qInstallMessageHandler(quietHandler);
}

QuietOffscreenWarnings::~QuietOffscreenWarnings() {
    qInstallMessageHandler(previousHandler);
}

FileReader::FileReader(const QString& path) {
    sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
    // quote() turns NULL into the text NULL, so those columns never come back as null pointers.
    sqlite3_prepare_v2(db_,
                       "SELECT Alblum_ID, quote(Artist), quote(Title), quote(Label), "
                       "quote(MediaType), quote(MusicType), quote(Value), quote(YearRecorded), "
                       "quote(DatePurchased), quote(Notes) FROM Alblums ORDER BY Alblum_ID",
                       -1, &rows_, nullptr);
}

FileReader::~FileReader() {
    sqlite3_finalize(rows_);
    sqlite3_close(db_);
}

QStringList FileReader::rows() {
    QStringList out;
    int rc;
    while ((rc = sqlite3_step(rows_)) == SQLITE_ROW) {
        QStringList cells;
        for (int c = 0; c < kFieldCount; ++c) {
            cells << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(rows_, c)));
        }
        out << cells.join(QLatin1String(", "));
    }
    if (rc != SQLITE_DONE) {
        out << QStringLiteral("read failed: ") + QString::fromUtf8(sqlite3_errmsg(db_));
    }
    // Ends the read, so the next call starts afresh and sees later commits.
    sqlite3_reset(rows_);
    return out;
}

QString FileReader::integrity() {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &s, nullptr);
    QString result = QStringLiteral("no answer");
    if (s && sqlite3_step(s) == SQLITE_ROW) {
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    }
    sqlite3_finalize(s);
    return result;
}

QStringList rowLines(const WindowModel& model) {
    QStringList out;
    for (const Row& row : model.rows()) {
        QStringList cells{QString::number(row.id)};
        // kUserFields must run in the order of the SELECT's columns.
        for (const Field f : kUserFields) {
            cells << row.values.at(size_t(f)).quoted();
        }
        out << cells.join(QLatin1String(", "));
    }
    return out;
}

} // namespace cw::soak
