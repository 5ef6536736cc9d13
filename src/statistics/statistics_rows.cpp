/*
 * Turns the figures of one finished count into the rows that the panels show, without touching the
 * catalogue. A row carries its numbers in the order of its panel's columns, the selection that a
 * click opens and the key of a first album as a starting hint. Years are gathered into decades by
 * one rule, decadeOf, so that the decade rows and the list of decades agree.
 */
#include "statistics/statistics_rows.h"

#include <QDate>
#include <QLocale>
#include <map>

namespace cw {
namespace {

// Floor division, so the years before 0 fall into their own decades.
int decadeOf(int year) {
    // Plain division rounds towards zero and would put -1 in decade 0. With the shift by 9, -1
    // gives -10 / 10 * 10 = -10, -10 stays -10 and -11 gives -20; 1987 gives 1980.
    return (year >= 0 ? year / 10 : (year - 9) / 10) * 10;
}

QString decadeLabel(int decade) {
    return QStringLiteral("%1s").arg(decade);
}

std::int64_t dayOf(int year, int month, int day) {
    return QDate(year, month, day).toJulianDay();
}

} // namespace

// The albums and the sum go to the table alone (drawn is false), as neither is a share to compare
// with the three bars. The sum sets its own two decimals because the other rows share its column
// and are whole numbers. With 500 albums, 420 of them counted in value.albums, "No Value" shows
// 80.
std::vector<ChartRow> totalsRows(const CollectionStatistics& s) {
    const auto withoutValue = s.albums - s.value.albums;
    return {
        {QStringLiteral("Albums"), {double(s.albums)}, {}, 0, false},
        {QStringLiteral("Value a number"), {double(s.value.numbers)}, {}, 0, true},
        {QStringLiteral("Value not a number"), {double(s.value.notNumber)}, {}, 0, true},
        {QStringLiteral("No Value"),
         {double(withoutValue)},
         AlbumSelection::missing(Field::Value),
         0,
         true},
        {QStringLiteral("Sum of Value"), {s.value.sum}, {}, 0, false, 0, 2},
    };
}

std::vector<ChartRow> groupRows(const TextGroups& groups, Field field) {
    std::vector<ChartRow> rows;
    for (const GroupCount& g : groups.groups) {
        rows.push_back(
            {g.text, {double(g.albums)}, AlbumSelection::equalTo(field, g.text), g.firstKey, true});
    }
    // Selects by the field being missing, not by the label, so a group whose text happens to be
    // "(none)" keeps a row and a selection of its own.
    if (groups.none > 0) {
        rows.push_back({kNoneLabel,
                        {double(groups.none)},
                        AlbumSelection::missing(field),
                        groups.noneFirstKey,
                        true});
    }
    return rows;
}

// Compares each decade with the last one added, so s.years has to be in ascending order: 1968,
// 1969, 1971 give 1960, 1970. Out of order, a decade could appear twice.
std::vector<int> decadesOf(const CollectionStatistics& s) {
    std::vector<int> out;
    for (const YearCount& y : s.years) {
        const int d = decadeOf(y.year);
        if (out.empty() || out.back() != d) {
            out.push_back(d);
        }
    }
    return out;
}

std::vector<ChartRow> decadeRows(const CollectionStatistics& s) {
    std::map<int, std::pair<std::int64_t, std::int64_t>> decades; // albums, first key
    for (const YearCount& y : s.years) {
        auto& d = decades[decadeOf(y.year)];
        // A count still at 0 marks a decade not met before, whose key is taken as it is; after
        // that the smaller key wins. This must come before the count is raised. 1971 with 3 albums
        // and key 40, then 1975 with 2 and key 12, leave 5 albums and key 12.
        d.second = d.first == 0 || y.firstKey < d.second ? y.firstKey : d.second;
        d.first += y.albums;
    }
    std::vector<ChartRow> rows;
    for (const auto& [decade, count] : decades) {
        // Both ends belong to the range, so 1970 selects 1970 to 1979.
        rows.push_back({decadeLabel(decade),
                        {double(count.first)},
                        AlbumSelection::between(Field::YearRecorded, decade, decade + 9),
                        count.second,
                        true});
    }
    if (s.noYear > 0) {
        rows.push_back({kNoneLabel,
                        {double(s.noYear)},
                        AlbumSelection::missing(Field::YearRecorded),
                        s.noYearFirstKey,
                        true});
    }
    return rows;
}

std::vector<ChartRow> yearRows(const CollectionStatistics& s, int decade) {
    std::vector<ChartRow> rows;
    // Ten rows in order of year, so that a year's place is its distance from the decade: 1987
    // lands in row 7 of 1980. A year without albums keeps its 0.
    for (int year = decade; year < decade + 10; ++year) {
        rows.push_back({QString::number(year),
                        {0.0},
                        AlbumSelection::between(Field::YearRecorded, year, year),
                        0,
                        true});
    }
    for (const YearCount& y : s.years) {
        if (y.year >= decade && y.year < decade + 10) {
            ChartRow& row = rows[size_t(y.year - decade)];
            row.numbers[0] = double(y.albums);
            row.firstKey = y.firstKey;
        }
    }
    return rows;
}

std::vector<ChartRow> growthRows(const CollectionStatistics& s) {
    const QLocale locale;
    std::vector<ChartRow> rows;
    // The running total starts with the undated albums, so that the line ends at dated and undated
    // together: 10 undated, then months of 3 and 4, give 10, 13, 17.
    double total = double(s.noDate);
    // For a first purchase in March 1990 the point lies at 1990 + 1/12, which is February; for
    // January 1990 it is 1990 - 1/12, December 1989. With no purchases there is no month to go by
    // and it lies at 0.
    if (s.noDate > 0) {
        // Placed a month before the first purchase, where the line starts.
        const double before =
            s.purchases.empty() ? 0
                                : s.purchases.front().year + (s.purchases.front().month - 2) / 12.0;
        rows.push_back({QStringLiteral("(no date)"),
                        {double(s.noDate), total},
                        AlbumSelection::missing(Field::DatePurchased),
                        s.noDateFirstKey,
                        true,
                        before});
    }
    for (const MonthCount& m : s.purchases) {
        total += double(m.albums);
        const QDate first(m.year, m.month, 1);
        // The range runs from the month's first day to the day before the next month's first,
        // which copes with months of different length. The last value is the place along the axis:
        // April 1990 lies at 1990.25, so months missing from s.purchases leave a gap in
        // proportion.
        rows.push_back({locale.toString(first, QStringLiteral("MMM yyyy")),
                        {double(m.albums), total},
                        AlbumSelection::between(Field::DatePurchased, first.toJulianDay(),
                                                first.addMonths(1).toJulianDay() - 1),
                        m.firstKey,
                        true,
                        m.year + (m.month - 1) / 12.0});
    }
    return rows;
}

std::vector<ChartRow> boughtPerYearRows(const CollectionStatistics& s) {
    std::map<int, std::pair<std::int64_t, std::int64_t>> years; // albums, first key
    for (const MonthCount& m : s.purchases) {
        auto& y = years[m.year];
        // The smallest key of the year's months, found as in decadeRows and likewise before the
        // count is raised.
        y.second = y.first == 0 || m.firstKey < y.second ? m.firstKey : y.second;
        y.first += m.albums;
    }
    std::vector<ChartRow> rows;
    for (const auto& [year, count] : years) {
        rows.push_back(
            {QString::number(year),
             {double(count.first)},
             AlbumSelection::between(Field::DatePurchased, dayOf(year, 1, 1), dayOf(year, 12, 31)),
             count.second,
             true});
    }
    return rows;
}

std::vector<ChartRow> valueByMediaRows(const CollectionStatistics& s) {
    std::vector<ChartRow> rows;
    for (const MediaValue& m : s.valueByMedia) {
        // The none flag decides both the label and the selection; m.text is not used then. The
        // numbers are the count and the sum, in the order of the panel's columns.
        rows.push_back({m.none ? kNoneLabel : m.text,
                        {double(m.value.numbers), m.value.sum},
                        m.none ? AlbumSelection::missing(Field::MediaType)
                               : AlbumSelection::equalTo(Field::MediaType, m.text),
                        m.firstKey,
                        true});
    }
    return rows;
}

} // namespace cw
