#include "reports/report_source.h"

#include "store/field_text.h"
#include "store/report_sql.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <array>

namespace cw {
namespace {

// A text the query cut holds one character more than is kept.
QString markedIfCut(QString text) {
    constexpr int limit = report_sql::kShownTextLimit;
    if (text.size() <= limit) {
        return text;
    }
    qsizetype units = 0;
    int characters = 0;
    while (units < text.size() && characters < limit) {
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
        ++characters;
    }
    if (units == text.size()) {
        return text;
    }
    text.truncate(units);
    return text + QChar(0x2026);
}

// The fields a page shows: the columns and the group's field, in the table's order.
std::vector<Field> fieldsShown(const ReportDefinition& definition) {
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

} // namespace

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
    return markedIfCut(text);
}

ReportSource::ReportSource(const QString& cataloguePath, const ReportDefinition& definition)
    : path_(cataloguePath), db_(report_sql::openConnection(cataloguePath)),
      fetched_(fieldsShown(definition)),
      byKey_(db_.prepare(report_sql::shownByKey(fetched_).constData())),
      begin_(db_.prepare("BEGIN")), commit_(db_.prepare("COMMIT")) {
    // A page's rows are all over the file and read once each; a large cache would only hold
    // memory while the window is open.
    db_.queryInt("PRAGMA cache_size = -128");
}

std::int64_t ReportSource::countRows() const {
    return report_sql::countAlbums(db_);
}

std::vector<ReportSource::RowText> ReportSource::fetch(const std::vector<std::int64_t>& keys) {
    std::vector<RowText> rows(keys.size());
    if (keys.empty()) {
        return rows;
    }
    // One read transaction, so the rows are read from one state of the catalogue.
    begin_.run();
    try {
        for (size_t i = 0; i < keys.size(); ++i) {
            byKey_.bind(1, keys[i]);
            if (byKey_.step()) {
                RowText& row = rows.at(i);
                for (size_t c = 0; c < fetched_.size(); ++c) {
                    row.at(size_t(fetched_.at(c))) = shownText(fetched_.at(c), byKey_, int(c));
                }
            }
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
