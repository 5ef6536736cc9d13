/*
 * Reads a value as a number in two stages. readValueNumber first tries readPlainValueNumber, a
 * single pass over the bytes, and returns its result if there is one. Otherwise it trims the text,
 * sets a leading sign aside, drops one currency sign and parses what is left, first in the C
 * locale and then in the given one.
 */
#include "store/value_number.h"

#include <QString>
#include <cmath>

namespace cw {
namespace {

// Strips one currency sign from the start or the end of text, if it has one.
QString withoutCurrency(QString text, const QLocale& locale) {
    // The locale's own symbol is tried before the common ones. Only the first match is taken off,
    // so a second currency sign stays in the text.
    const QString own = locale.currencySymbol(QLocale::CurrencySymbol);
    const QString signs[] = {own, QStringLiteral("$"), QStringLiteral("\u20AC"),
                             QStringLiteral("\u00A3"), QStringLiteral("\u00A5")};
    for (const QString& sign : signs) {
        if (sign.isEmpty()) {
            // Every text starts with the empty string, so an empty symbol would match at once and
            // the signs after it would not be tried.
            continue;
        }
        if (text.startsWith(sign)) {
            return text.mid(sign.size()).trimmed();
        }
        if (text.endsWith(sign)) {
            return text.chopped(sign.size()).trimmed();
        }
    }
    return text;
}

// Qt parses "inf" and "nan" as numbers, so ok alone is not enough.
std::optional<double> finite(double v, bool ok) {
    if (ok && std::isfinite(v)) {
        return v;
    }
    return std::nullopt;
}

} // namespace

// The common case without Qt, as most values are typed.
std::optional<double> readPlainValueNumber(QByteArrayView t) noexcept {
    qsizetype i = 0;
    const bool negative = i < t.size() && t[i] == '-';
    i += negative ? 1 : 0;
    i += i < t.size() && t[i] == '$' ? 1 : 0;
    double whole = 0;
    // Counts digits on both sides of the point: "5." and ".5" pass, "$" and "." do not.
    qsizetype digits = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits) {
        whole = whole * 10 + (t[i] - '0');
    }
    double fraction = 0;
    double scale = 1;
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits) {
            fraction = fraction * 10 + (t[i] - '0');
            scale *= 10;
        }
    }
    // Long runs of digits go the careful way, which rounds as the C library does.
    if (digits == 0 || digits > 15 || i != t.size()) {
        return std::nullopt;
    }
    // With 15 digits at most, whole, fraction and scale are each exact in a double. "12.50" gives
    // 12 + 50 / 100 = 12.5.
    const double v = whole + fraction / scale;
    return negative ? -v : v;
}

std::optional<double> readValueNumber(QByteArrayView utf8, const QLocale& locale) {
    if (const auto plain = readPlainValueNumber(utf8)) {
        return plain;
    }
    QString text = QString::fromUtf8(utf8).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // A sign may stand before the currency sign: "-$5.00".
    QString sign;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        sign = text.left(1);
        text = text.mid(1).trimmed();
    }
    const QString bare = withoutCurrency(text, locale);
    if (bare.isEmpty()) {
        return std::nullopt;
    }
    // One sign at most: "-$-5" is refused, while "$-5" has no sign before the currency and reads
    // as -5.
    if (!sign.isEmpty() &&
        (bare.startsWith(QLatin1Char('-')) || bare.startsWith(QLatin1Char('+')))) {
        return std::nullopt;
    }
    const QString number = sign + bare;
    bool ok = false;
    const double c = QLocale::c().toDouble(number, &ok);
    if (const auto v = finite(c, ok)) {
        return v;
    }
    // Reached only when the C locale fails, as with "1.234,50" in a locale with a decimal comma.
    // "1.234" never gets here: the plain form has already read it as 1.234.
    const double own = locale.toDouble(number, &ok);
    return finite(own, ok);
}

} // namespace cw
