// Dates typed in the forms each locale knows: its short format with a two- or four-digit year,
// its long format, and ISO 8601; dates that do not exist are refused.
#include "store/catalogue_schema.h"
#include "store/date_text.h"
#include "store/db_error.h"
#include "store/field_text.h"
#include "support/test_support.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace cw;

namespace {

// The century window is chosen around this day, whatever the machine's clock says.
const QDate kToday(2026, 12, 18);

// Turns the outcome into text, so that a row of the table can expect a date or a refusal in the
// same column. It passes kToday, which keeps two-digit years independent of the clock.
QString read(const QLocale& locale, const QString& text) {
    const QDate d = readDate(text, locale, kToday);
    return d.isValid() ? d.toString(Qt::ISODate) : QStringLiteral("refused");
}

// typed is UTF-8, as some rows are Japanese, while stored is plain ASCII.
struct Case {
    QLocale locale;
    const char* typed;
    const char* stored; // ISO, or "refused"
};

TEST(DateText, EachLocalesShortAndLongFormsAndIsoAreRead) {
    const QLocale c = QLocale::c();
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale ja(QLocale::Japanese, QLocale::Japan);
    // With two digits, 12/16/40 is 2040 because that day is still inside the window, while 2047
    // lies past its end and gives 1947. February 29 is read for 00, as 2000 is a leap year, and
    // refused for 01. Day and month are not swapped to rescue a date, a weekday has to fit its
    // date, and a year has two or four digits, so 0999 is read and 196 refused.
    const Case cases[] = {
        // short, two-digit year (the window: 1946-12-18 up to 2046-12-17 from kToday)
        {c, "16 Dec 96", "1996-12-16"},
        {us, "12/16/96", "1996-12-16"},
        {us, "12/16/40", "2040-12-16"},
        {us, "12/16/47", "1947-12-16"},
        {us, "2/29/00", "2000-02-29"},
        {gb, "16/12/96", "1996-12-16"},
        {de, "16.12.96", "1996-12-16"},
        {ja, "96/12/16", "1996-12-16"},
        // short, four-digit year, as the field shows it
        {c, "16 Dec 1996", "1996-12-16"},
        {c, "16 dec 1996", "1996-12-16"},
        {us, "12/16/1996", "1996-12-16"},
        {us, " 1/31/0999 ", "0999-01-31"},
        {gb, "16/12/1996", "1996-12-16"},
        {de, "16.12.1996", "1996-12-16"},
        {de, "6.1.1996", "1996-01-06"},
        {ja, "1996/12/16", "1996-12-16"},
        // long, with and without its weekday
        {c, "Monday, 16 December 1996", "1996-12-16"},
        {c, "16 December 1996", "1996-12-16"},
        {us, "Monday, December 16, 1996", "1996-12-16"},
        {us, "december 16, 1996", "1996-12-16"},
        {us, "Dec 16, 1996", "1996-12-16"},
        {us, "Dec 16 1996", "refused"},
        {gb, "Monday, 16 December 1996", "1996-12-16"},
        {gb, "16 December 1996", "1996-12-16"},
        {de, "Montag, 16. Dezember 1996", "1996-12-16"},
        {de, "16. Dezember 1996", "1996-12-16"},
        {de, "16. Dez. 1996", "1996-12-16"},
        {ja, "1996年12月16日月曜日", "1996-12-16"},
        {ja, "1996年12月16日", "1996-12-16"},
        // ISO everywhere
        {c, "1996-12-16", "1996-12-16"},
        {us, "1996-12-16", "1996-12-16"},
        {gb, "1996-12-16", "1996-12-16"},
        {de, "1996-12-16", "1996-12-16"},
        {ja, "1996-12-16", "1996-12-16"},
        // dates that do not exist, or text that is not a date of the locale
        {us, "1996-02-30", "refused"},
        {de, "1996-02-30", "refused"},
        {us, "2/30/1996", "refused"},
        {us, "2/29/01", "refused"},
        {us, "16/12/1996", "refused"},
        {gb, "12/16/1996", "refused"},
        {de, "30.02.96", "refused"},
        {us, "Tuesday, December 16, 1996", "refused"},
        {us, "12/16/196", "refused"},
        {us, "12/16", "refused"},
        {us, "1996-12-16T10:00", "refused"},
        {us, "1996-1-6", "refused"},
        {c, "16 Dez 1996", "refused"},
        {ja, "", "refused"},
    };
    for (const Case& k : cases) {
        // All rows fail at this same line, so the message carries the locale and the typed text.
        EXPECT_EQ(read(k.locale, QString::fromUtf8(k.typed)), QString::fromLatin1(k.stored))
            << k.locale.name().toStdString() << " \"" << k.typed << "\"";
    }
}

// The window starts 80 years before today and ends the day before today's date 20 years on, so
// each two-digit date has one year in it. From 2026-12-18, December 18 of 46 is 1946 and December
// 17 is 2046. From 2080-01-01 the window is 2000-01-01 to 2099-12-31; a day earlier it starts at
// 1999-12-31, and that date of 99 moves from 2099 to 1999.
TEST(DateText, ATwoDigitYearFallsIntoTheHundredYearsAroundToday) {
    struct Window {
        // The year as typed, 0 to 99, with the month and day that decide the cases at the window's
        // edge.
        int yy, month, day;
        QDate today;
        int year;
    };
    const Window cases[] = {
        {96, 12, 16, QDate(2026, 12, 18), 1996}, {40, 12, 16, QDate(2026, 12, 18), 2040},
        {47, 12, 16, QDate(2026, 12, 18), 1947}, {46, 12, 18, QDate(2026, 12, 18), 1946},
        {46, 12, 17, QDate(2026, 12, 18), 2046}, {0, 1, 1, QDate(2026, 12, 18), 2000},
        {99, 12, 31, QDate(2080, 1, 1), 2099},   {0, 1, 1, QDate(2080, 1, 1), 2000},
        {99, 12, 31, QDate(2079, 12, 31), 1999},
    };
    for (const Window& w : cases) {
        EXPECT_EQ(windowedYear(w.yy, w.month, w.day, w.today), w.year)
            << w.yy << " on " << w.today.toString(Qt::ISODate).toStdString();
    }
}

TEST(DateText, TheFieldStoresIsoAndShowsTheShortFormWithFourDigits) {
    // The test main's locale is United States English.
    EXPECT_EQ(valueFromText(Field::DatePurchased, "12/16/40", kToday).toString(), "2040-12-16");
    EXPECT_EQ(valueFromText(Field::DatePurchased, "12/16/47", kToday).toString(), "1947-12-16");
    // The century has to be visible: 1940-12-16 shown as 12/16/40 would be read back as 2040.
    EXPECT_EQ(displayText(Field::DatePurchased, QStringLiteral("2040-12-16")), "12/16/2040");
    // A date that does not exist raises an error here, where readDate returns an invalid date.
    EXPECT_THROW(valueFromText(Field::DatePurchased, "1996-02-30", kToday), DbError);
}

// Takes the examples from the help source itself, so an example added to this row is tested
// without a change here. They have to be readable in every locale of the list, which rules out
// forms that only some of them know.
TEST(DateText, TheHelpsExamplesAreReadInEveryLocale) {
    const QString help = QString::fromUtf8(test::readAll(QStringLiteral(CW_HELP_SOURCE)));
    // The row is found by its bold label, so the label in the help has to keep this wording and
    // markup.
    const qsizetype row = help.indexOf(QStringLiteral("<b>Date Purchased</b>"));
    ASSERT_GE(row, 0);
    const QString text = help.mid(row, help.indexOf(QStringLiteral("</tr>"), row) - row);
    // Matches bold text with at least one digit and no tag inside. The label has no digit, so it
    // is not taken for an example.
    static const QRegularExpression example(QStringLiteral("<b>([^<]*\\d[^<]*)</b>"));
    int examples = 0;
    for (const auto& m : example.globalMatch(text)) {
        ++examples;
        for (const QLocale& l :
             {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
              QLocale(QLocale::English, QLocale::UnitedKingdom),
              QLocale(QLocale::German, QLocale::Germany),
              QLocale(QLocale::Japanese, QLocale::Japan), QLocale(QLocale::French, QLocale::France),
              QLocale(QLocale::Arabic, QLocale::Egypt)}) {
            // Checks only that the example is read as some date, not which one.
            EXPECT_TRUE(readDate(m.captured(1), l, kToday).isValid())
                << m.captured(1).toStdString() << " in " << l.name().toStdString();
        }
    }
    // Were the examples no longer marked in bold, the loop would check nothing and the test would
    // still pass.
    EXPECT_GE(examples, 1);
}

// Qt writes the date in each locale's own form and readDate has to return the same day. Where a
// short form has a two-digit year, 96 is 1996, since 2096 lies past the window from kToday.
TEST(DateText, WhatTheFieldShowsIsReadBackInOtherLocalesToo) {
    for (const QLocale& l :
         {QLocale(QLocale::French, QLocale::France), QLocale(QLocale::Arabic, QLocale::Egypt),
          QLocale(QLocale::Russian, QLocale::Russia),
          QLocale(QLocale::Korean, QLocale::SouthKorea)}) {
        // A day above 12 cannot be taken for a month, so day and month read in the wrong order
        // would show up.
        const QDate date(1996, 12, 16);
        for (const QLocale::FormatType form : {QLocale::ShortFormat, QLocale::LongFormat}) {
            const QString shown = l.toString(date, form);
            EXPECT_EQ(readDate(shown, l, kToday), date)
                << l.name().toStdString() << " \"" << shown.toStdString() << "\"";
        }
    }
}

} // namespace
