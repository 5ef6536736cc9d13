/*
 * Builds the SQL text that a report runs and opens the connection to run it on. The definition's
 * sort and group fields become expressions over the Alblums table, with text fields treated apart
 * from the others. The report's key order can be had in two ways: read directly from the table, or
 * from a temporary copy of the keys and sort values that is sorted afterwards; both must sort
 * alike. The text orders use a collation that a connection knows only after openConnection has
 * registered it.
 */
#include "reports/report_sql.h"

#include "reports/report_collation.h"
#include "store/catalogue_file.h"
#include "store/catalogue_schema.h"

#include <QStringList>
#include <array>

namespace cw::report_sql {
namespace {

// Quoted, so SQLite takes it as an identifier whatever characters the name has. A field outside
// the table makes at() throw.
QString columnName(Field f) {
    return QStringLiteral("\"%1\"").arg(QLatin1String(kFields.at(size_t(f)).name));
}

// NULL and the empty text sort and group as one: both show as nothing.
QString sortExpression(Field f) {
    if (isTextField(f)) {
        return QStringLiteral("coalesce(%1, '') COLLATE %2")
            .arg(columnName(f), QLatin1String(kReportCollation));
    }
    return columnName(f);
}

// No collation here, since this value is selected or copied; queries that compare it add the
// collation themselves.
QString groupExpression(Field f) {
    return isTextField(f) ? QStringLiteral("coalesce(%1, '')").arg(columnName(f)) : columnName(f);
}

// Stops at the table name, so callers can append WHERE, ORDER BY and LIMIT, in that order and each
// with its own leading space.
QString keysAndGroup(const ReportDefinition& definition) {
    const std::optional<Field> group = definition.groupField;
    return QStringLiteral("SELECT Alblum_ID%1 FROM Alblums")
        .arg(group ? QStringLiteral(", ") + groupExpression(*group) : QString());
}

} // namespace

bool isTextField(Field f) {
    return kFields.at(size_t(f)).type == FieldType::Text;
}

// Without sort fields this is plain key order. No direction is given, so each field sorts
// ascending.
QString orderBy(const ReportDefinition& definition) {
    QStringList order;
    for (Field f : definition.sortFields) {
        order << sortExpression(f);
    }
    order << QStringLiteral("Alblum_ID");
    return QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
}

QByteArray orderedKeys(const ReportDefinition& definition, bool ranged, bool limited) {
    QString sql = keysAndGroup(definition);
    if (ranged) {
        sql += QStringLiteral(" WHERE Alblum_ID BETWEEN ?1 AND ?2");
    }
    sql += orderBy(definition);
    if (limited) {
        // The marks are numbered, so the limit is bound at index 3 even when the range is left
        // out.
        sql += QStringLiteral(" LIMIT ?3");
    }
    return sql.toUtf8();
}

// Two sort fields and a group give the columns k, s0, s1 and g, names that orderedCopiedKeys
// relies on. The statement fails if the connection already has a report_keys table.
QByteArray copyKeys(const ReportDefinition& definition) {
    QStringList columns{QStringLiteral("Alblum_ID AS k")};
    for (size_t i = 0; i < definition.sortFields.size(); ++i) {
        columns
            << QStringLiteral("%1 AS s%2").arg(groupExpression(definition.sortFields[i])).arg(i);
    }
    if (definition.groupField) {
        columns << QStringLiteral("%1 AS g").arg(groupExpression(*definition.groupField));
    }
    return QStringLiteral("CREATE TEMP TABLE report_keys AS SELECT %1 FROM Alblums")
        .arg(columns.join(QStringLiteral(", ")))
        .toUtf8();
}

// Needs copyKeys run first on the same connection with the same definition. A table made by CREATE
// TABLE AS keeps no collation, so it is named again here; the coalesce is already in the copied
// values.
QByteArray orderedCopiedKeys(const ReportDefinition& definition) {
    QStringList order;
    for (size_t i = 0; i < definition.sortFields.size(); ++i) {
        order << (isTextField(definition.sortFields[i])
                      ? QStringLiteral("s%1 COLLATE %2").arg(i).arg(QLatin1String(kReportCollation))
                      : QStringLiteral("s%1").arg(i));
    }
    order << QStringLiteral("k");
    return QStringLiteral("SELECT k%1 FROM temp.report_keys ORDER BY %2")
        .arg(definition.groupField ? QStringLiteral(", g") : QString(),
             order.join(QStringLiteral(", ")))
        .toUtf8();
}

// A count of 3 gives IN (?1, ?2, ?3) and LIMIT ?4, so the limit is bound after the last key.
QByteArray orderedKeysAmong(const ReportDefinition& definition, int count) {
    QStringList marks;
    for (int i = 1; i <= count; ++i) {
        marks << QStringLiteral("?%1").arg(i);
    }
    return (keysAndGroup(definition) +
            QStringLiteral(" WHERE Alblum_ID IN (%1)").arg(marks.join(QStringLiteral(", "))) +
            orderBy(definition) + QStringLiteral(" LIMIT ?%1").arg(count + 1))
        .toUtf8();
}

QByteArray countInGroup(const ReportDefinition& definition) {
    // Without a group field the key stands in for it, so the query stays valid.
    const Field group = definition.groupField.value_or(Field::AlblumId);
    // For text, NULL and the empty text count as one group, so such a group is asked for with the
    // empty text. Other fields use IS because "= NULL" is never true and would count no rows for
    // the group without a value.
    const QString test = isTextField(group)
                             ? QStringLiteral("%1 = ?1 COLLATE %2")
                                   .arg(groupExpression(group), QLatin1String(kReportCollation))
                             : QStringLiteral("%1 IS ?1").arg(columnName(group));
    return QStringLiteral("SELECT count(*) FROM Alblums WHERE Alblum_ID BETWEEN ?2 AND ?3 AND %1")
        .arg(test)
        .toUtf8();
}

std::vector<Field> fieldsShown(const ReportDefinition& definition) {
    // Marking first and collecting afterwards lists a field once even if two columns or a column
    // and the group use it.
    std::array<bool, kFieldCount> wanted{};
    for (const ReportColumn& c : definition.columns) {
        wanted.at(size_t(c.field)) = true;
    }
    if (definition.groupField) {
        wanted.at(size_t(*definition.groupField)) = true;
    }
    std::vector<Field> fields;
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (wanted.at(i)) {
            fields.push_back(Field(i));
        }
    }
    return fields;
}

// The result's columns follow the order of fields, which lets ReportSource::fetch match column c
// to the field at c.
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

Database openConnection(const QString& cataloguePath) {
    // As Find reads it: the catalogue's checks, then a connection that changes nothing (one
    // another program may be writing, or that cannot be written, read as it is).
    Database db = openCatalogueForReading(cataloguePath);
    // Must come before a query that sorts or compares text is prepared: SQLite looks the collation
    // up then and refuses an unknown name.
    registerReportCollation(db);
    return db;
}

} // namespace cw::report_sql
