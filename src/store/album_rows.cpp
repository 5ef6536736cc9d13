/*
 * Counts, reads and inserts albums in bulk through SQL put together from the schema's field names.
 * The select and insert functions return prepared statements that the caller binds and steps.
 */
#include "store/album_rows.h"

#include <QByteArray>

namespace cw {

std::int64_t albumCount(const Database& db) {
    return db.queryInt("SELECT count(*) FROM Alblums");
}

std::int64_t largestAlbumKey(const Database& db) {
    return db.queryInt("SELECT max(Alblum_ID) FROM Alblums");
}

namespace {

QByteArray columnList(std::span<const Field> fields) {
    QByteArray columns;
    for (const Field f : fields) {
        columns += (columns.isEmpty() ? "" : ", ") + QByteArray(fieldDef(f).name);
    }
    return columns;
}

} // namespace

Statement selectAlbums(const Database& db, std::span<const Field> fields, bool inKeyOrder) {
    return db.prepare("SELECT " + columnList(fields) + " FROM Alblums" +
                      (inKeyOrder ? " ORDER BY Alblum_ID" : ""));
}

Statement selectAlbumByKey(const Database& db, std::span<const Field> fields) {
    return db.prepare("SELECT " + columnList(fields) + " FROM Alblums WHERE Alblum_ID = ?1");
}

// rows must be at least 1, or the text would end at VALUES with no row after it.
Statement insertAlbums(const Database& db, std::size_t rows) {
    QByteArray sql = "INSERT INTO Alblums (";
    for (const Field f : kUserFields) {
        // Leaving the comma out at Artist relies on Artist coming first in kUserFields.
        sql += (f == Field::Artist ? "" : ", ") + QByteArray(fieldDef(f).name);
    }
    sql += ") VALUES ";
    for (std::size_t r = 0; r < rows; ++r) {
        sql += r == 0 ? "(" : ", (";
        for (const Field f : kUserFields) {
            // Parameters are numbered explicitly so that they agree with albumParameter: each
            // row's numbers lie kFieldCount - 1 above those of the row before.
            sql += (f == Field::Artist ? "?" : ", ?") + QByteArray::number(albumParameter(r, f));
        }
        sql += ")";
    }
    return db.prepare(sql);
}

} // namespace cw
