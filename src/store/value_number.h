#pragma once

#include <QByteArrayView>
#include <QLocale>
#include <optional>

namespace cw {

// Value is text: what a collector typed ("12.50", "$12.50", "12,50 €", "1.234,50"). It reads
// as a number when, blanks and one currency sign before or after it aside (the locale's own,
// or $ € £ ¥), it is a finite number in the C locale or in locale. Anything else (empty,
// "n/a", "12-ish") is no number.
std::optional<double> readValueNumber(QByteArrayView utf8, const QLocale& locale);

// The common form alone, cheaply: ASCII "[-][$]digits[.digits]"; none for anything else
// (which readValueNumber may still read).
std::optional<double> readPlainValueNumber(QByteArrayView utf8) noexcept;

} // namespace cw
