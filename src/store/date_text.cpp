/*
 * Reads typed dates by turning the locale's own date formats into regular expressions. readDate
 * tries ISO first, then the short and the long format, and the first valid date wins. For each
 * format, tokenise splits it into fields and literal text, patternOf builds a pattern with named
 * groups, and readInFormat turns the captures into a date, with windowedYear supplying the century
 * for two-digit years. An invalid QDate means "not read" at every stage. Compiled locale patterns
 * are kept per thread between calls.
 */
#include "store/date_text.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <tuple>

namespace cw {
namespace {

// Month and MonthName are two ways to the same month number; Weekday adds nothing to the date and
// only checks it.
enum class Part { Day, Weekday, Month, MonthName, Year, Text };

struct Token {
    Part part;
    QString text; // for Text
};

// Splits a Qt date format ("dddd, MMMM d, yyyy") into its fields and the text between them.
// Quoted text ('de') is literal; '' is a quote.
QList<Token> tokenise(const QString& format) {
    QList<Token> tokens;
    // Neighbouring literal pieces, quoted or not, merge into one Text token. patternOf relies on
    // this when it joins the text after a leading weekday to the optional group.
    auto literal = [&tokens](QChar c) {
        if (tokens.isEmpty() || tokens.back().part != Part::Text) {
            tokens.append({Part::Text, {}});
        }
        tokens.back().text += c;
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            if (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('\'')) {
                literal(c);
                i += 2;
                continue;
            }
            // A quote that is never closed runs to the end of the format.
            qsizetype end = i + 1;
            while (end < format.size() && format.at(end) != QLatin1Char('\'')) {
                literal(format.at(end++));
            }
            i = end + 1;
            continue;
        }
        if (c != QLatin1Char('d') && c != QLatin1Char('M') && c != QLatin1Char('y')) {
            literal(c);
            ++i;
            continue;
        }
        // The length of the run picks the field: "d" and "dd" are the day number, "dddd" is the
        // weekday. Any run of "y" is simply a year, since the pattern takes two or four digits
        // either way.
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c) {
            ++run;
        }
        if (c == QLatin1Char('d')) {
            tokens.append({run >= 3 ? Part::Weekday : Part::Day, {}});
        } else if (c == QLatin1Char('M')) {
            tokens.append({run >= 3 ? Part::MonthName : Part::Month, {}});
        } else {
            tokens.append({Part::Year, {}});
        }
        i += run;
    }
    return tokens;
}

// Invisible direction marks (the Arabic formats carry them) are not typed: dropped from both.
QString withoutFormatMarks(QString s) {
    s.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    return s;
}

// A name pattern that takes the longest name first ("June" before "Jun"), with any trailing
// full stop of an abbreviation ("Dez.") optional.
QString namesPattern(QStringList names) {
    for (QString& n : names) {
        n = withoutFormatMarks(n).trimmed();
        if (n.endsWith(QLatin1Char('.'))) {
            n.chop(1);
        }
    }
    // An empty alternative would let the group match where no name was typed.
    names.removeAll(QString());
    names.removeDuplicates();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList escaped;
    for (const QString& n : names) {
        escaped << QRegularExpression::escape(n);
    }
    return QStringLiteral("(?:%1)\\.?").arg(escaped.join(QLatin1Char('|')));
}

// The literal text between fields: blanks may be more, fewer or none.
QString textPattern(const QString& text) {
    // The ", " of a format comes to blanks, comma, blanks, so "16,1996" and "16 , 1996" both
    // match. Blanks in the format add nothing, as the optional blanks around each character
    // already cover them.
    QString out = QStringLiteral("\\s*");
    for (const QChar c : withoutFormatMarks(text)) {
        if (!c.isSpace()) {
            out += QRegularExpression::escape(QString(c)) + QStringLiteral("\\s*");
        }
    }
    return out;
}

// Some languages inflect a month name beside a day number, so the standalone forms can differ from
// the others. Repeats are dropped in namesPattern.
QStringList monthNames(const QLocale& locale, int month) {
    return {locale.monthName(month, QLocale::LongFormat),
            locale.monthName(month, QLocale::ShortFormat),
            locale.standaloneMonthName(month, QLocale::LongFormat),
            locale.standaloneMonthName(month, QLocale::ShortFormat)};
}

QStringList dayNames(const QLocale& locale, int weekday) {
    return {locale.dayName(weekday, QLocale::LongFormat),
            locale.dayName(weekday, QLocale::ShortFormat),
            locale.standaloneDayName(weekday, QLocale::LongFormat),
            locale.standaloneDayName(weekday, QLocale::ShortFormat)};
}

// Which of the names (1-based) the text is, or 0.
int whichName(const QString& typed, const std::function<QStringList(int)>& names, int count) {
    // Names are stripped here just as in namesPattern; the two must stay in step, or a name the
    // pattern accepted would come out as 0. If two numbers share a name, the lower one wins.
    QString t = typed.trimmed();
    if (t.endsWith(QLatin1Char('.'))) {
        t.chop(1);
    }
    for (int i = 1; i <= count; ++i) {
        for (QString n : names(i)) {
            n = withoutFormatMarks(n).trimmed();
            if (n.endsWith(QLatin1Char('.'))) {
                n.chop(1);
            }
            if (!n.isEmpty() && QString::compare(n, t, Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
    }
    return 0;
}

// Digits of any script ("١٦" is 16).
int numberOf(const QString& digits) {
    // Expects only digits, since digitValue gives -1 for anything else. The captures passed in
    // have at most four, so the sum cannot overflow; "96" goes 9, then 9 * 10 + 6.
    int n = 0;
    for (const QChar c : digits) {
        n = n * 10 + c.digitValue();
    }
    return n;
}

// The whole-text pattern of a format: named groups for the fields, the weekday optional.
QString patternOf(const QList<Token>& tokens, const QLocale& locale) {
    QStringList months, days;
    for (int i = 1; i <= 12; ++i) {
        months << monthNames(locale, i);
    }
    for (int i = 1; i <= 7; ++i) {
        days << dayNames(locale, i);
    }
    QString pattern;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens.at(i);
        switch (t.part) {
        case Part::Day:
            pattern += QStringLiteral("(?<day>\\d{1,2})");
            break;
        case Part::Month:
            pattern += QStringLiteral("(?<month>\\d{1,2})");
            break;
        case Part::Year:
            pattern += QStringLiteral("(?<year>\\d{4}|\\d{2})");
            break;
        case Part::MonthName:
            pattern += QStringLiteral("(?<monthName>%1)").arg(namesPattern(months));
            break;
        case Part::Weekday: {
            // The weekday may be left out, with the text that joins it to the date.
            QString group = QStringLiteral("(?<weekday>%1)").arg(namesPattern(days));
            // With "dddd, MMMM d, yyyy" the ", " moves into the optional group, so "December 16,
            // 1996" matches without a stray comma. Advancing i keeps that text from being demanded
            // a second time. A weekday elsewhere is optional on its own, and the text around it
            // stays in the pattern.
            if (i == 0 && i + 1 < tokens.size() && tokens.at(i + 1).part == Part::Text) {
                group += textPattern(tokens.at(++i).text);
            }
            pattern += QStringLiteral("(?:%1)?").arg(group);
            break;
        }
        case Part::Text:
            pattern += textPattern(t.text);
            break;
        }
    }
    return QStringLiteral("^\\s*%1\\s*$").arg(pattern);
}

// The compiled pattern of a locale's format, made once per thread (imports read on several).
const QRegularExpression& patternFor(const QList<Token>& tokens, const QString& format,
                                     const QLocale& locale) {
    thread_local QHash<QString, QRegularExpression> compiled;
    // The same format gives different month and day names in another locale, so the locale's name
    // is part of the key.
    const QString key = locale.name() + QLatin1Char('\n') + format;
    auto found = compiled.find(key);
    if (found == compiled.end()) {
        // Unicode properties let \d match the digits of other scripts, which numberOf can read. A
        // later insertion may move the entries, so the returned reference is to be used before the
        // next call on this thread.
        found = compiled.insert(
            key, QRegularExpression(patternOf(tokens, locale),
                                    QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::UseUnicodePropertiesOption));
    }
    return *found;
}

QDate readInFormat(const QString& text, const QString& format, const QLocale& locale,
                   const QDate& today) {
    const QList<Token> tokens = tokenise(format);
    // Without a day or a year no date can be made, so the pattern is not even built. A format
    // without a month needs no test: month stays 0 and the date comes out invalid.
    const bool hasDay = std::any_of(tokens.begin(), tokens.end(),
                                    [](const Token& t) { return t.part == Part::Day; });
    const bool hasYear = std::any_of(tokens.begin(), tokens.end(),
                                     [](const Token& t) { return t.part == Part::Year; });
    if (!hasDay || !hasYear) {
        return {};
    }
    const QRegularExpression& re = patternFor(tokens, format, locale);
    const QRegularExpressionMatch m = re.match(withoutFormatMarks(text));
    if (!m.hasMatch()) {
        return {};
    }
    const int day = numberOf(m.captured(QStringLiteral("day")));
    int month = 0;
    if (m.hasCaptured(QStringLiteral("month"))) {
        month = numberOf(m.captured(QStringLiteral("month")));
    } else {
        month = whichName(
            m.captured(QStringLiteral("monthName")), [&](int i) { return monthNames(locale, i); },
            12);
    }
    const QString yearText = m.captured(QStringLiteral("year"));
    // The number of digits typed decides, not the value: "96" is placed in the window, while
    // "0096" is the year 96.
    const int year = yearText.size() == 2 ? windowedYear(numberOf(yearText), month, day, today)
                                          : numberOf(yearText);
    // Day and month have only been matched as digits or names so far; here 30 February or month 13
    // is dropped.
    const QDate date(year, month, day);
    if (!date.isValid()) {
        return {};
    }
    // Absent when the optional weekday was left out. QDate counts Monday as 1 and Sunday as 7, the
    // same numbers dayNames is asked for, so "Tuesday, December 16, 1996" fails with 2 against 1.
    if (m.hasCaptured(QStringLiteral("weekday"))) {
        const int weekday = whichName(
            m.captured(QStringLiteral("weekday")), [&](int i) { return dayNames(locale, i); }, 7);
        if (weekday != date.dayOfWeek()) {
            return {};
        }
    }
    return date;
}

QDate readIso(const QString& text) {
    // Without the Unicode option \d takes ASCII digits only, which is what toInt can convert.
    static const QRegularExpression iso(QStringLiteral("^\\s*(\\d{4})-(\\d{2})-(\\d{2})\\s*$"));
    const QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch()) {
        return {};
    }
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

} // namespace

int windowedYear(int yy, int month, int day, const QDate& today) {
    // With today 1 May 2026, earliest is 1 May 1946 and the first guess lies in the 1900s. 96
    // gives 1996, which stands; 40 gives 1940, which is too early and becomes 2040. In the year 46
    // itself the day decides: 30 April is 2046, 1 May is 1946. Plain numbers are compared, so
    // month and day need not form a real date yet.
    const QDate earliest = today.addYears(-80);
    int year = earliest.year() - earliest.year() % 100 + yy;
    if (std::tuple(year, month, day) <
        std::tuple(earliest.year(), earliest.month(), earliest.day())) {
        year += 100;
    }
    return year;
}

QDate readDate(const QString& text, const QLocale& locale, const QDate& today) {
    if (const QDate iso = readIso(text); iso.isValid()) {
        return iso;
    }
    // A format that does not match and one that matches but names no real day are treated alike:
    // the next is tried.
    for (const QLocale::FormatType form : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QDate date = readInFormat(text, locale.dateFormat(form), locale, today);
        if (date.isValid()) {
            return date;
        }
    }
    return {};
}

} // namespace cw
