/*
 * Builds the SQL texts that read, insert, update and search rows of Alblums, and works out which
 * field a refused write is about. Bit f of a mask stands both for the column kFields[f] and for
 * the parameter ?f, so a value is bound under its field's own number. Both writes return the whole
 * row in the column order of selectRowSql. refusedField first looks for a constraint's name in the
 * message and, failing that, inserts the values one at a time under a savepoint.
 */
#include "store/record_sql.h"

#include "store/catalogue_schema.h"
#include "store/general_collation.h"
#include "store/sqlite_database.h"

#include <sqlite3.h>

namespace cw {
namespace {

// Goes through the bits in rising order, the order in which insertSql lists its parameters, so
// columns and values pair up.
QByteArray columnList(std::uint32_t mask) {
    QByteArray out;
    for (int f = 0; f < kFieldCount; ++f) {
        if (mask & (1u << f)) {
            if (!out.isEmpty()) {
                out += ", ";
            }
            out += kFields[size_t(f)].name;
        }
    }
    return out;
}

// Every field, in order: the row as the record set reads it.
QByteArray allColumns() {
    // With ten fields this is 1024 - 1 = 1023, bits 0 to 9 all set.
    return columnList((1u << kFieldCount) - 1);
}

bool isNamePart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

static_assert(kKeyParameter == kFieldCount, "the key's parameter follows the fields'");

QByteArray selectRowSql() {
    return "SELECT " + allColumns() + " FROM Alblums WHERE Alblum_ID = ?1";
}

QByteArray insertSql(std::uint32_t mask) {
    // An INSERT cannot have an empty column list, so a row without any value needs this form.
    if (mask == 0) {
        return "INSERT INTO Alblums DEFAULT VALUES RETURNING " + allColumns();
    }
    QByteArray values;
    // Bit 0, the key, must be clear in mask: columnList would name its column while this loop
    // gives it no parameter. A mask with bits 1 and 3 yields the values "?1, ?3".
    for (int f = 1; f < kFieldCount; ++f) {
        if (mask & (1u << f)) {
            values += (values.isEmpty() ? "?" : ", ?") + QByteArray::number(f);
        }
    }
    return "INSERT INTO Alblums (" + columnList(mask) + ") VALUES (" + values + ") RETURNING " +
           allColumns();
}

QByteArray updateSql(std::uint32_t mask) {
    QByteArray sets;
    for (int f = 1; f < kFieldCount; ++f) {
        if (mask & (1u << f)) {
            sets += (sets.isEmpty() ? "" : ", ") + QByteArray(kFields[size_t(f)].name) + " = ?" +
                    QByteArray::number(f);
        }
    }
    // The numbers may have gaps: bits 1 and 3 leave ?1, ?3 and ?10. The key is bound at 10
    // whatever the mask.
    return "UPDATE Alblums SET " + sets + " WHERE Alblum_ID = ?" +
           QByteArray::number(kKeyParameter) + " RETURNING " + allColumns();
}

// The written COLLATE overrides the column's own collation, and it must be registered on the
// connection or the statement will not prepare.
QByteArray findFirstSql(Field field) {
    return "SELECT Alblum_ID FROM Alblums WHERE " +
           QByteArray(kFields[size_t(fieldIndex(field))].name) + " = ?1 COLLATE " +
           kGeneralCollation + " ORDER BY Alblum_ID LIMIT 1";
}

QByteArray findFirstInRangeSql(Field field) {
    return "SELECT Alblum_ID FROM Alblums WHERE Alblum_ID BETWEEN ?2 AND ?3 AND " +
           QByteArray(kFields[size_t(fieldIndex(field))].name) + " = ?1 COLLATE " +
           kGeneralCollation + " ORDER BY Alblum_ID LIMIT 1";
}

namespace {

// The field whose constraint the message names: the name is a whole word of it.
int fieldOfNamedConstraint(const QString& message, std::uint32_t mask) {
    for (int f = 1; f < kFieldCount; ++f) {
        if (!(mask & (1u << f))) {
            continue;
        }
        const QString name = QString::fromLatin1(checkConstraintName(Field(f)));
        for (qsizetype at = message.indexOf(name); at >= 0; at = message.indexOf(name, at + 1)) {
            const qsizetype after = at + name.size();
            // A name inside a longer word does not count: Artist_length is passed over in
            // Artist_length2, and the search goes on one character further.
            if ((at == 0 || !isNamePart(message[at - 1])) &&
                (after >= message.size() || !isNamePart(message[after]))) {
                return f;
            }
        }
    }
    return -1;
}

// Rolled back however it is left, so a probe keeps nothing.
class ProbeSavepoint {
public:
    explicit ProbeSavepoint(Database& db) : db_(db) { db_.exec("SAVEPOINT cw_refusal"); }
    ProbeSavepoint(const ProbeSavepoint&) = delete;
    ProbeSavepoint& operator=(const ProbeSavepoint&) = delete;
    ~ProbeSavepoint() {
        try {
            // ROLLBACK TO undoes the insert but leaves the savepoint standing; RELEASE removes it,
            // and ends the transaction if the savepoint had started one.
            db_.exec("ROLLBACK TO cw_refusal");
            db_.exec("RELEASE cw_refusal");
        } catch (const DbError&) {
            try {
                db_.exec("ROLLBACK");
            } catch (const DbError&) {
            }
        }
    }

private:
    Database& db_;
};

// Whether the table's CHECK constraints refuse value in field on a row that holds nothing
// else; the row is never kept.
bool refusedAlone(Database& db, int field, const QVariant& value) {
    // Made outside the try, so a savepoint that cannot start throws on to refusedField instead of
    // passing for an accepted value. The statement inside the try is finalized before the
    // rollback.
    const ProbeSavepoint savepoint(db);
    try {
        Statement insert = db.prepare(insertSql(1u << field).constData());
        insert.bindValue(field, value);
        insert.run();
    } catch (const DbError& e) {
        return e.number() == SQLITE_CONSTRAINT_CHECK;
    }
    return false;
}

} // namespace

int refusedField(Database& db, int rc, const QString& message, std::uint32_t mask,
                 const std::array<QVariant, kFieldCount>& values) {
    // rc has to be the extended code; the plain SQLITE_CONSTRAINT does not match.
    if (rc != SQLITE_CONSTRAINT_CHECK) {
        return -1;
    }
    const int named = fieldOfNamedConstraint(message, mask);
    if (named > 0) {
        return named;
    }
    try {
        for (int f = 1; f < kFieldCount; ++f) {
            // If several values would be refused, the lowest field number is reported.
            if ((mask & (1u << f)) && refusedAlone(db, f, values[size_t(f)])) {
                return f;
            }
        }
    } catch (const DbError&) {
        // The probe itself could not run (the file is busy or gone): no field to name.
    }
    return -1;
}

} // namespace cw
