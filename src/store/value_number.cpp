#include "store/value_number.h"

#include <QString>
#include <cmath>

namespace cw {
namespace {

// Strips one currency sign from the start or the end of text, if it has one.
QString withoutCurrency(QString text, const QLocale& locale) {
    const QString own = locale.currencySymbol(QLocale::CurrencySymbol);
    const QString signs[] = {own, QStringLiteral("$"), QStringLiteral("\u20AC"),
                             QStringLiteral("\u00A3"), QStringLiteral("\u00A5")};
    for (const QString& sign : signs) {
        if (sign.isEmpty()) {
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

std::optional<double> finite(double v, bool ok) {
    if (ok && std::isfinite(v)) {
        return v;
    }
    return std::nullopt;
}

} // namespace

std::optional<double> readValueNumber(QByteArrayView utf8, const QLocale& locale) {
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
    const double own = locale.toDouble(number, &ok);
    return finite(own, ok);
}

} // namespace cw
