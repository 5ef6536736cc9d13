#pragma once

#include "reports/report_definition.h"
#include "store/sqlite_database.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace cw {

// A report's reader of rows: a read-only connection of its own that fetches the fields a page
// shows by key, long texts cut to what a box can show. Rows are fetched when a page is drawn,
// so a record deleted after the report was laid out shows as an empty line.
class ReportSource {
public:
    // Opens the catalogue; throws DbError naming the file.
    ReportSource(const QString& cataloguePath, const ReportDefinition& definition);
    // The prepared statement points at the connection, so the source stays where it is.
    ReportSource(const ReportSource&) = delete;
    ReportSource& operator=(const ReportSource&) = delete;

    const QString& cataloguePath() const { return path_; }
    // The albums in the catalogue now.
    std::int64_t countRows() const;

    // The shown text of each field of the rows with these keys, in their order.
    using RowText = std::array<QString, kFieldCount>;
    std::vector<RowText> fetch(const std::vector<std::int64_t>& keys);

private:
    QString path_;
    Database db_;
    std::vector<Field> fetched_; // the fields fetch reads, in the order of byKey_'s columns
    Statement byKey_;
    Statement begin_;
    Statement commit_;
};

// The shown text of a stored value: whole numbers as digits, dates in the short date format
// with a four-digit year, anything else as stored, a text cut by the query marked with "…".
QString shownText(Field field, const Statement& row, int column);

} // namespace cw
