#include "store/catalogue_schema.h"

#include "store/catalogue_header.h"
#include "store/sqlite_database.h"

#include <QSet>

namespace cw {

// The declared sizes are enforced here, so any writer is refused text that is too long, a
// year outside 16 bits, or a date that is not a real calendar date in ISO form (the "+0 days"
// makes SQLite normalise the date, so 1996-02-30 does not come back as itself). Each
// constraint is named after its field, so a refusal says which field it was.
static constexpr char kCreateTable[] = R"sql(
CREATE TABLE Alblums (
    Alblum_ID     INTEGER PRIMARY KEY AUTOINCREMENT,
    Artist        VARCHAR(40)  CONSTRAINT Artist_length CHECK (length(Artist) <= 40),
    Title         VARCHAR(40)  CONSTRAINT Title_length CHECK (length(Title) <= 40),
    Label         VARCHAR(40)  CONSTRAINT Label_length CHECK (length(Label) <= 40),
    MediaType     VARCHAR(20)  CONSTRAINT MediaType_length CHECK (length(MediaType) <= 20),
    MusicType     VARCHAR(20)  CONSTRAINT MusicType_length CHECK (length(MusicType) <= 20),
    Value         VARCHAR(8)   CONSTRAINT Value_length CHECK (length(Value) <= 8),
    YearRecorded  SMALLINT     CONSTRAINT YearRecorded_range
                               CHECK (YearRecorded IS NULL OR
                                      (typeof(YearRecorded) = 'integer' AND
                                       YearRecorded BETWEEN -32768 AND 32767)),
    DatePurchased DATE         CONSTRAINT DatePurchased_date
                               CHECK (DatePurchased IS NULL OR
                                      (typeof(DatePurchased) = 'text' AND
                                       date(DatePurchased, '+0 days') IS DatePurchased)),
    Notes         VARCHAR(255) CONSTRAINT Notes_length CHECK (length(Notes) <= 255)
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

QByteArray checkConstraintName(Field field) {
    const FieldDef& f = fieldDef(field);
    switch (f.type) {
    case FieldType::Text:
        return QByteArray(f.name) + "_length";
    case FieldType::Integer16:
        return QByteArray(f.name) + "_range";
    case FieldType::Date:
        return QByteArray(f.name) + "_date";
    case FieldType::Integer32:
        break;
    }
    return {};
}

namespace {

void checkTableKind(const Database& db) {
    const QString& path = db.path();
    Statement table = db.prepare("SELECT type, wr FROM pragma_table_list "
                                 "WHERE schema = 'main' AND name = 'Alblums' COLLATE NOCASE");
    if (!table.step()) {
        refuseCatalogue(ErrNotACatalogue, path, QStringLiteral("it has no table Alblums"));
    }
    const QString type = table.columnText(0);
    if (type == QLatin1String("view")) {
        refuseCatalogue(ErrNotACatalogue, path,
                        QStringLiteral("its Alblums is a view, not a table of records"));
    }
    if (type != QLatin1String("table")) {
        refuseCatalogue(
            ErrNotACatalogue, path,
            QStringLiteral("its Alblums is a %1 table, not a table of records").arg(type));
    }
    if (table.columnInt64(1) != 0) {
        refuseCatalogue(ErrNotACatalogue, path,
                        QStringLiteral("its table Alblums is a WITHOUT ROWID table, which "
                                       "Cratewise cannot number"));
    }
}

// Alblum_ID must be the table's INTEGER PRIMARY KEY, the row's own number: only then can no
// two records share it, and none lack it.
void checkKey(const Database& db, bool keyIsPrimary, bool keyIsInteger, int primaryColumns) {
    Statement pkIndex = db.prepare("SELECT count(*) FROM pragma_index_list('Alblums') "
                                   "WHERE origin = 'pk'");
    // INTEGER PRIMARY KEY DESC and WITHOUT ROWID keys are held in an index of their own.
    const bool ownIndex = pkIndex.step() && pkIndex.columnInt64(0) != 0;
    if (!keyIsPrimary || !keyIsInteger || primaryColumns != 1 || ownIndex) {
        refuseCatalogue(ErrNotACatalogue, db.path(),
                        QStringLiteral("its field Alblum_ID is not the table's INTEGER PRIMARY "
                                       "KEY, so two records could share one number"));
    }
}

} // namespace

void checkCatalogueSchema(const Database& db) {
    const QString& path = db.path();
    if (db.queryInt("PRAGMA application_id") != kApplicationId) {
        refuseCatalogue(ErrNotACatalogue, path,
                        QStringLiteral("it is a database of another program"));
    }
    const auto version = db.queryInt("PRAGMA user_version");
    if (version > kSchemaVersion) {
        throw DbError(ErrLaterVersion,
                      QStringLiteral("The catalogue \"%1\" was made by a later version of "
                                     "Cratewise (schema %2; this version reads up to %3).")
                          .arg(path)
                          .arg(version)
                          .arg(kSchemaVersion));
    }
    checkTableKind(db);
    Statement columns =
        db.prepare("SELECT name, upper(type), pk FROM pragma_table_info('Alblums')");
    QSet<QString> present;
    bool keyIsPrimary = false;
    bool keyIsInteger = false;
    int primaryColumns = 0;
    while (columns.step()) {
        const QString name = columns.columnText(0);
        present.insert(name.toLower());
        const bool primary = columns.columnInt64(2) != 0;
        primaryColumns += primary ? 1 : 0;
        if (name.compare(QLatin1String(fieldDef(Field::AlblumId).name), Qt::CaseInsensitive) == 0) {
            keyIsPrimary = primary;
            keyIsInteger = columns.columnText(1) == QLatin1String("INTEGER");
        }
    }
    for (const FieldDef& f : kFields) {
        if (!present.contains(QString::fromLatin1(f.name).toLower())) {
            refuseCatalogue(
                ErrNotACatalogue, path,
                QStringLiteral("its table Alblums has no field %1").arg(QLatin1String(f.name)));
        }
    }
    checkKey(db, keyIsPrimary, keyIsInteger, primaryColumns);
    // The pages the window needs first: the first and the last record, every value read.
    for (const char* sql : {"SELECT * FROM Alblums ORDER BY Alblum_ID LIMIT 1",
                            "SELECT * FROM Alblums ORDER BY Alblum_ID DESC LIMIT 1"}) {
        Statement row = db.prepare(sql);
        if (row.step()) {
            for (int c = 0; c < kFieldCount; ++c) {
                (void)row.columnText(c);
            }
        }
    }
}

} // namespace cw
