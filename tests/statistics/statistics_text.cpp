/*
 * Builds one text line per statistic, always in the same order, and joins them with line breaks
 * but none at the end. describe() walks the statistics; keyed() shapes each group, year or month,
 * and value() each sum, so the same kind of number is written alike everywhere. Entries keep the
 * order they arrive in, so a change of sorting shows up as a difference too.
 */
#include "statistics_text.h"

#include <QDate>
#include <QStringList>

namespace cw::test {
namespace {

QString keyed(const QString& name, std::int64_t albums, std::int64_t firstKey) {
    return QStringLiteral("%1=%2@%3").arg(name).arg(albums).arg(firstKey);
}

QString groups(const char* title, const TextGroups& g) {
    QStringList parts;
    for (const GroupCount& c : g.groups) {
        parts << keyed(c.text, c.albums, c.firstKey);
    }
    // Albums without a text come last, and only when there are any; a zero count leaves no trace
    // in the line.
    if (g.none > 0) {
        parts << keyed(QStringLiteral("none"), g.none, g.noneFirstKey);
    }
    return QStringLiteral("%1 %2 (%3 distinct)")
        .arg(QLatin1String(title), parts.join(QStringLiteral(", ")))
        .arg(g.distinct);
}

// Two fixed decimals keep the binary rounding of a sum out of the comparison: 21.25 is written
// "21.25", 3 as "3.00".
QString value(const ValueSum& v) {
    return QStringLiteral("%1/%2/%3 %4")
        .arg(v.albums)
        .arg(v.numbers)
        .arg(v.notNumber)
        .arg(v.sum, 0, 'f', 2);
}

} // namespace

QString describe(const CollectionStatistics& s) {
    QStringList lines;
    lines << QStringLiteral("albums %1").arg(s.albums);
    lines << QStringLiteral("value ") + value(s.value);
    lines << groups("media", s.mediaTypes);
    lines << groups("music", s.musicTypes);
    lines << groups("artists", s.artists);
    lines << groups("labels", s.labels);
    QStringList years;
    for (const YearCount& y : s.years) {
        years << keyed(QString::number(y.year), y.albums, y.firstKey);
    }
    if (s.noYear > 0) {
        years << keyed(QStringLiteral("none"), s.noYear, s.noYearFirstKey);
    }
    lines << QStringLiteral("years ") + years.join(QStringLiteral(", "));
    QStringList days;
    // Padded to four and two digits, so January 1899 is written 1899-01.
    for (const MonthCount& m : s.purchases) {
        days << keyed(QStringLiteral("%1-%2")
                          .arg(m.year, 4, 10, QLatin1Char('0'))
                          .arg(m.month, 2, 10, QLatin1Char('0')),
                      m.albums, m.firstKey);
    }
    if (s.noDate > 0) {
        days << keyed(QStringLiteral("none"), s.noDate, s.noDateFirstKey);
    }
    lines << QStringLiteral("bought ") + days.join(QStringLiteral(", "));
    QStringList media;
    for (const MediaValue& m : s.valueByMedia) {
        media << QStringLiteral("%1=%2@%3")
                     .arg(m.none ? QStringLiteral("none") : m.text, value(m.value))
                     .arg(m.firstKey);
    }
    lines << QStringLiteral("value by media ") + media.join(QStringLiteral(", "));
    return lines.join(QLatin1Char('\n'));
}

} // namespace cw::test
