#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace cw {

// How a typed date is read. Accepted, whole text only, surrounding blanks aside:
// - the locale's short format ("12/16/96" or "12/16/1996" in the United States),
// - the locale's long format, with or without its weekday ("Monday, December 16, 1996" or
//   "December 16, 1996"; a weekday that does not match the date is refused),
// - ISO 8601, "1996-12-16".
// A year of two digits, in any of the locale's forms, is read into the hundred years that run
// from 80 years before `today` to 20 years after it: in 2026 "96" is 1996, "40" is 2040 and
// "47" is 1947. Month and day names are matched in any letter case, a full or a short name for
// either. A date that does not exist (1996-02-30) is refused: the result is invalid.
QDate readDate(const QString& text, const QLocale& locale, const QDate& today);

// The year of the day and month with two-digit year `yy` (0-99) in the window above.
int windowedYear(int yy, int month, int day, const QDate& today);

} // namespace cw
