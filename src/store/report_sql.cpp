/*
 * Builds the SQL texts a report uses to read the catalogue, and opens the connection they run on.
 * Ordered keys come either straight from Alblums or by way of a temporary table, which copyKeys
 * creates and orderedCopiedKeys then reads on the same connection. Texts that sort or match a text
 * field name the report collation, so they prepare only where openConnection has registered it.
 */
#include "store/report_sql.h"

#include "store/catalogue_file.h"
#include "store/report_collation.h"

#include <QStringList>

namespace cw::report_sql {
namespace {

QString columnName(Field f) {
    return QStringLiteral("\"%1\"").arg(QLatin1String(kFields.at(size_t(f)).name));
}

// NULL and the empty text sort and group as one: both show as nothing.
QString sortExpression(Field f) {
    // The collation must be spelled out: a coalesce() result carries none, so SQLite would compare
    // it byte by byte.
    if (isTextField(f)) {
        return QStringLiteral("coalesce(%1, '') COLLATE %2")
            .arg(columnName(f), QLatin1String(kReportCollation));
    }
    return columnName(f);
}

// Gives the group value as stored, so "ABBA" and "abba" come back as different bytes although the
// collation ties them.
QString groupExpression(Field f) {
    return isTextField(f) ? QStringLiteral("coalesce(%1, '')").arg(columnName(f)) : columnName(f);
}

// Column 0 is the key; column 1, the group value, exists only when the order has a group field.
QString keysAndGroup(const ReportOrder& order) {
    const std::optional<Field> group = order.groupField;
    return QStringLiteral("SELECT Alblum_ID%1 FROM Alblums")
        .arg(group ? QStringLiteral(", ") + groupExpression(*group) : QString());
}

// The sort fields, then the key, so the order is total.
QString orderBy(const ReportOrder& order) {
    QStringList terms;
    for (Field f : order.sortFields) {
        terms << sortExpression(f);
    }
    terms << QStringLiteral("Alblum_ID");
    return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

} // namespace

bool isTextField(Field f) {
    return kFields.at(size_t(f)).type == FieldType::Text;
}

QByteArray orderedKeys(const ReportOrder& order, bool ranged, bool limited) {
    QString sql = keysAndGroup(order);
    if (ranged) {
        // BETWEEN takes in both ends, so neighbouring ranges must not share a key.
        sql += QStringLiteral(" WHERE Alblum_ID BETWEEN ?1 AND ?2");
    }
    sql += orderBy(order);
    if (limited) {
        // The limit stays ?3 without a range too, so its binding index does not depend on ranged.
        sql += QStringLiteral(" LIMIT ?3");
    }
    return sql.toUtf8();
}

// Sorting by Artist and grouping by it gives the columns k, s0 and g. Creating the table a second
// time on one connection fails while the first still exists.
QByteArray copyKeys(const ReportOrder& order) {
    QStringList columns{QStringLiteral("Alblum_ID AS k")};
    for (size_t i = 0; i < order.sortFields.size(); ++i) {
        columns << QStringLiteral("%1 AS s%2").arg(groupExpression(order.sortFields[i])).arg(i);
    }
    if (order.groupField) {
        columns << QStringLiteral("%1 AS g").arg(groupExpression(*order.groupField));
    }
    return QStringLiteral("CREATE TEMP TABLE report_keys AS SELECT %1 FROM Alblums")
        .arg(columns.join(QStringLiteral(", ")))
        .toUtf8();
}

// Needs the order that copyKeys was given, since s0, s1 and so on stand for sort fields by
// position alone.
QByteArray orderedCopiedKeys(const ReportOrder& order) {
    QStringList terms;
    for (size_t i = 0; i < order.sortFields.size(); ++i) {
        terms << (isTextField(order.sortFields[i])
                      ? QStringLiteral("s%1 COLLATE %2").arg(i).arg(QLatin1String(kReportCollation))
                      : QStringLiteral("s%1").arg(i));
    }
    terms << QStringLiteral("k");
    return QStringLiteral("SELECT k%1 FROM temp.report_keys ORDER BY %2")
        .arg(order.groupField ? QStringLiteral(", g") : QString(), terms.join(QStringLiteral(", ")))
        .toUtf8();
}

// With count 3 the keys are ?1 to ?3 and the limit is ?4. Keys that no row has are left out of the
// result.
QByteArray orderedKeysAmong(const ReportOrder& order, int count) {
    QStringList marks;
    for (int i = 1; i <= count; ++i) {
        marks << QStringLiteral("?%1").arg(i);
    }
    return (keysAndGroup(order) +
            QStringLiteral(" WHERE Alblum_ID IN (%1)").arg(marks.join(QStringLiteral(", "))) +
            orderBy(order) + QStringLiteral(" LIMIT ?%1").arg(count + 1))
        .toUtf8();
}

QByteArray countInGroup(const ReportOrder& order) {
    const Field group = order.groupField.value_or(Field::AlblumId);
    // A text group matches empty and NULL alike when ?1 is the empty text; a NULL ?1 would match
    // nothing. Other fields use IS, so that a NULL group counts its rows.
    const QString test = isTextField(group)
                             ? QStringLiteral("%1 = ?1 COLLATE %2")
                                   .arg(groupExpression(group), QLatin1String(kReportCollation))
                             : QStringLiteral("%1 IS ?1").arg(columnName(group));
    return QStringLiteral("SELECT count(*) FROM Alblums WHERE Alblum_ID BETWEEN ?2 AND ?3 AND %1")
        .arg(test)
        .toUtf8();
}

// Result columns follow the order of fields, which must not be empty. substr() turns numbers into
// text and leaves NULL as NULL.
QByteArray shownByKey(const std::vector<Field>& fields) {
    QStringList columns;
    for (Field f : fields) {
        // One character more than is kept tells a cut text from one that just fits. Numbers
        // and dates are cut too: another tool may have stored anything in them.
        columns << QStringLiteral("substr(%1, 1, %2)").arg(columnName(f)).arg(kShownTextLimit + 1);
    }
    return QStringLiteral("SELECT %1 FROM Alblums WHERE Alblum_ID = ?1")
        .arg(columns.join(QStringLiteral(", ")))
        .toUtf8();
}

std::int64_t countAlbums(const Database& db) {
    return db.queryInt("SELECT count(*) FROM Alblums");
}

namespace {

// An empty table gives no row and so no value, which keeps it apart from a real key 0.
std::optional<std::int64_t> endKey(const Database& db, const char* sql) {
    Statement s = db.prepare(sql);
    if (s.step()) {
        return s.columnInt64(0);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::int64_t> lowestKey(const Database& db) {
    return endKey(db, "SELECT Alblum_ID FROM Alblums ORDER BY Alblum_ID LIMIT 1");
}

std::optional<std::int64_t> highestKey(const Database& db) {
    return endKey(db, "SELECT Alblum_ID FROM Alblums ORDER BY Alblum_ID DESC LIMIT 1");
}

Database openConnection(const QString& cataloguePath) {
    // As Find reads it: the catalogue's checks, then a connection that changes nothing (one
    // another program may be writing, or that cannot be written, read as it is).
    Database db = openCatalogueForReading(cataloguePath);
    // A collation belongs to one connection, so it is registered before any report statement is
    // prepared here.
    registerReportCollation(db);
    return db;
}

} // namespace cw::report_sql
