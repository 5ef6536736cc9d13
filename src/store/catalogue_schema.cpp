#include "store/catalogue_schema.h"

#include "store/sqlite_database.h"

#include <QByteArray>

namespace cw {

// The declared sizes are enforced here, so any writer is refused text that is too long, a
// year outside 16 bits, or a date that is not a real calendar date in ISO form (the "+0 days"
// makes SQLite normalise the date, so 1996-02-30 does not come back as itself).
static constexpr char kCreateTable[] = R"sql(
CREATE TABLE Alblums (
    Alblum_ID     INTEGER PRIMARY KEY AUTOINCREMENT,
    Artist        VARCHAR(40)  CHECK (length(Artist) <= 40),
    Title         VARCHAR(40)  CHECK (length(Title) <= 40),
    Label         VARCHAR(40)  CHECK (length(Label) <= 40),
    MediaType     VARCHAR(20)  CHECK (length(MediaType) <= 20),
    MusicType     VARCHAR(20)  CHECK (length(MusicType) <= 20),
    Value         VARCHAR(8)   CHECK (length(Value) <= 8),
    YearRecorded  SMALLINT     CHECK (YearRecorded IS NULL OR
                                      (typeof(YearRecorded) = 'integer' AND
                                       YearRecorded BETWEEN -32768 AND 32767)),
    DatePurchased DATE         CHECK (DatePurchased IS NULL OR
                                      (typeof(DatePurchased) = 'text' AND
                                       date(DatePurchased, '+0 days') IS DatePurchased)),
    Notes         VARCHAR(255) CHECK (length(Notes) <= 255)
);
CREATE UNIQUE INDEX "Alblum_ID" ON Alblums (Alblum_ID);
)sql";

void createCatalogueSchema(Database& db) {
    Transaction tx(db);
    db.exec(kCreateTable);
    db.exec(
        QByteArray("PRAGMA application_id = " + QByteArray::number(kApplicationId)).constData());
    db.exec(QByteArray("PRAGMA user_version = " + QByteArray::number(kSchemaVersion)).constData());
    tx.commit();
}

} // namespace cw
