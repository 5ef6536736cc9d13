/*
 * Reads a catalogue for a report in two stages. The constructor runs one sorted query over the
 * whole table and keeps each row's key and the index where each group begins; fetch then turns a
 * range of those indexes into shown text, one lookup by key at a time. The list of wanted fields
 * fixes the column order of the lookup, and fetch uses the same list to put each value back under
 * its field. Sorting and grouping both treat text by the report's own comparison, which has to be
 * registered on the connection before the sorted query is prepared.
 */
#include "main_window/reports/report_source.h"

#include "main_window/reports/report_collation.h"
#include "store/field_text.h"

#include <QDate>
#include <QLocale>
#include <QStringList>

namespace cw {
namespace {

bool isTextField(Field f) {
    return kFields.at(size_t(f)).type == FieldType::Text;
}

// The names come from the schema's own table, never from the definition file's text.
QString columnName(Field f) {
    return QStringLiteral("\"%1\"").arg(QLatin1String(kFields.at(size_t(f)).name));
}

// NULL and the empty text sort and group as one: both show as nothing.
QString sortExpression(Field f) {
    // Only text needs the collation. Other fields sort by SQLite's own order, which puts NULL
    // first.
    if (isTextField(f)) {
        return QStringLiteral("coalesce(%1, '') COLLATE %2")
            .arg(columnName(f), QLatin1String(kReportCollation));
    }
    return columnName(f);
}

// The value is only selected, not sorted, so it needs no collation; the constructor compares the
// texts itself. The coalesce must match the one in sortExpression.
QString groupExpression(Field f) {
    return isTextField(f) ? QStringLiteral("coalesce(%1, '')").arg(columnName(f)) : columnName(f);
}

Database openReportConnection(const QString& path) {
    Database db = Database::open(path, Database::Mode::ReadOnly);
    if (db.queryInt("PRAGMA application_id") != kApplicationId) {
        throw DbError(ErrNotACatalogue,
                      QStringLiteral("The file \"%1\" is not a Cratewise catalogue.").arg(path));
    }
    // SQLite keeps collations per connection, and preparing a statement that names an unknown one
    // fails.
    registerReportCollation(db);
    // Rows are read by key in report order, which is all over the file: a larger page cache
    // than SQLite's 2 MB saves most of the reads of a large catalogue's report.
    db.queryInt("PRAGMA cache_size = -8192");
    return db;
}

// The fields a page shows: the columns and the group's field, in the table's order.
std::vector<Field> fieldsShown(const ReportDefinition& definition) {
    // Flags make a field that is both a column and the group's field appear once: columns 5 and 2
    // grouped by 2 give 2, 5. At least one field must be wanted, or the SELECT built from the list
    // has no columns.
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

QString selectByKey(const std::vector<Field>& fields) {
    QStringList columns;
    for (Field f : fields) {
        columns << columnName(f);
    }
    return QStringLiteral("SELECT %1 FROM Alblums WHERE Alblum_ID = ?1")
        .arg(columns.join(QStringLiteral(", ")));
}

} // namespace

// Goes by the type of the stored value, not the field's declared type. Integers get no digit
// grouping, so 1985 stays "1985", and a purchase date that is not a valid ISO date is shown as
// stored.
QString shownText(Field field, const Statement& row, int column) {
    if (row.isNull(column)) {
        return QString();
    }
    if (row.columnType(column) == ColumnInteger) {
        return QString::number(row.columnInt64(column));
    }
    const QString text = row.columnText(column);
    if (field == Field::DatePurchased) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid()) {
            return QLocale().toString(date, shortDateFormat());
        }
    }
    return text;
}

// Members are initialised in the order the class declares them: byKey_ needs both db_ and
// fetched_, so these must stay declared ahead of it.
ReportSource::ReportSource(const QString& cataloguePath, const ReportDefinition& definition)
    : db_(openReportConnection(cataloguePath)), fetched_(fieldsShown(definition)),
      byKey_(db_.prepare(selectByKey(fetched_).toUtf8().constData())), begin_(db_.prepare("BEGIN")),
      commit_(db_.prepare("COMMIT")) {
    QStringList order;
    for (Field f : definition.sortFields) {
        order << sortExpression(f);
    }
    // The key comes last to settle ties, so albums with equal sort values have a fixed order.
    order << QStringLiteral("Alblum_ID");
    const std::optional<Field> group = definition.groupField;
    const QString sql = QStringLiteral("SELECT Alblum_ID%1 FROM Alblums ORDER BY %2")
                            .arg(group ? QStringLiteral(", ") + groupExpression(*group) : QString(),
                                 order.join(QStringLiteral(", ")));
    Statement keys = db_.prepare(sql.toUtf8().constData());
    const bool foldGroup = group && isTextField(*group);
    QByteArray previous;
    ColumnType previousType = ColumnNull;
    while (keys.step()) {
        const std::int64_t index = std::int64_t(ids_.size());
        ids_.push_back(keys.columnInt64(0));
        if (!group) {
            if (index == 0) {
                groupStarts_.push_back(0);
            }
            continue;
        }
        QByteArray value = keys.columnText(1).toUtf8();
        const ColumnType type = keys.columnType(1);
        // Only neighbouring rows are compared, so the group's field must lead the sort; otherwise
        // a value that comes back later starts a second group. Values A, A, B give starts 0 and 2.
        // For fields that are not text the type counts too, which keeps an integer 5 apart from a
        // text "5".
        const bool same = index > 0 && (foldGroup ? compareReportText(value, previous) == 0
                                                  : type == previousType && value == previous);
        if (!same) {
            groupStarts_.push_back(index);
        }
        previous = std::move(value);
        previousType = type;
    }
}

// With starts 0 and 2 and three rows, group 0 ends at 2 and the last group at 3, one past its
// final row.
std::int64_t ReportSource::groupEnd(std::size_t group) const {
    return group + 1 < groupStarts_.size() ? groupStarts_.at(group + 1) : rowCount();
}

std::vector<ReportSource::RowText> ReportSource::fetch(std::int64_t first, std::int64_t count) {
    std::vector<RowText> rows;
    if (first < 0 || count <= 0 || first >= rowCount()) {
        return rows;
    }
    // A range past the end is cut short: of 100 rows, 20 asked for from 90 give 10.
    const std::int64_t end = std::min(rowCount(), first + count);
    rows.resize(size_t(end - first));
    // One read transaction, so the rows are read from one state of the catalogue.
    begin_.run();
    // BEGIN stays outside the try, since there is nothing to roll back if it fails.
    try {
        for (std::int64_t i = first; i < end; ++i) {
            byKey_.bind(1, ids_.at(size_t(i)));
            // A key that no longer finds a record leaves its row blank, so later rows keep their
            // places.
            if (byKey_.step()) {
                RowText& row = rows.at(size_t(i - first));
                for (size_t c = 0; c < fetched_.size(); ++c) {
                    row.at(size_t(fetched_.at(c))) = shownText(fetched_.at(c), byKey_, int(c));
                }
            }
            // SQLite refuses a new binding on a statement that has been stepped and not reset.
            byKey_.reset();
        }
    } catch (...) {
        byKey_.reset();
        db_.rollbackQuietly();
        throw;
    }
    commit_.run();
    return rows;
}

} // namespace cw
