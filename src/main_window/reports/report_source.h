#pragma once

#include "main_window/reports/report_definition.h"
#include "store/sqlite_database.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace cw {

// One run's view of the catalogue: a read-only connection of its own, the albums' keys in
// report order and where each group starts. Only the keys stay in memory; rows are fetched
// by key when a page is drawn, so a large catalogue costs eight bytes an album and eight a
// group.
//
// The keys are taken once, when the source is made: a record stored afterwards is not in the
// report, and a record deleted afterwards shows as an empty line.
class ReportSource {
public:
    // Opens the catalogue and takes the keys; throws DbError naming the file.
    ReportSource(const QString& cataloguePath, const ReportDefinition& definition);
    // The prepared statement points at the connection, so the source stays where it is.
    ReportSource(const ReportSource&) = delete;
    ReportSource& operator=(const ReportSource&) = delete;

    std::int64_t rowCount() const { return std::int64_t(ids_.size()); }
    // The first row of each group, ascending; one group of every row when the report has no
    // grouping; none when there are no rows.
    const std::vector<std::int64_t>& groupStarts() const { return groupStarts_; }
    std::int64_t groupEnd(std::size_t group) const;

    // The shown text of each field of the rows [first, first + count), in report order.
    using RowText = std::array<QString, kFieldCount>;
    std::vector<RowText> fetch(std::int64_t first, std::int64_t count);

private:
    Database db_;
    std::vector<Field> fetched_; // the fields fetch reads, in the order of byKey_'s columns
    Statement byKey_;
    Statement begin_;
    Statement commit_;
    std::vector<std::int64_t> ids_;
    std::vector<std::int64_t> groupStarts_;
};

// The shown text of a stored value: whole numbers as digits, dates in the short date format
// with a four-digit year, anything else as stored.
QString shownText(Field field, const Statement& row, int column);

} // namespace cw
