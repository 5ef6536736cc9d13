/*
 * Converts between stored field values and the text a user sees or types. valueFromText parses by
 * the field's type in kFields, gives a null value for empty input and throws ErrFieldRefused, with
 * the caption in the message, for what the field does not take. Dates are kept as ISO text, and
 * displayText shows them in the locale's short format with a four-digit year.
 */
#include "store/field_text.h"

#include "store/catalogue_schema.h"
#include "store/date_text.h"
#include "store/db_error.h"
#include "store/record_values.h"

#include <QDate>
#include <QLocale>

namespace cw {
namespace {

// In the order of Field, which indexes it; a field added without a caption would leave a null
// pointer at the end.
constexpr const char* kCaptions[kFieldCount] = {
    "Album ID",   "Artist", "Title",         "Label",          "Media Type",
    "Music Type", "Value",  "Year Recorded", "Date Purchased", "Notes",
};

[[noreturn]] void refuse(Field field, const QString& accepts) {
    throw DbError(ErrFieldRefused,
                  QStringLiteral("%1 accepts %2.").arg(fieldCaption(field), accepts));
}

} // namespace

QString fieldCaption(Field field) {
    const int i = fieldIndex(field);
    return i >= 0 && i < kFieldCount ? QString::fromLatin1(kCaptions[i]) : QString();
}

QString shortDateFormat() {
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // Tested first because the replacement would double an existing "yyyy". "M/d/yy" becomes
    // "M/d/yyyy", so a shown 1940 is not read back as 2040.
    if (!format.contains(QLatin1String("yyyy"))) {
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    }
    return format;
}

QString displayText(Field field, const QVariant& value) {
    if (value.isNull()) {
        return QString();
    }
    if (field == Field::DatePurchased && value.typeId() == QMetaType::QString) {
        const QString iso = value.toString();
        const QDate date = QDate::fromString(iso, Qt::ISODate);
        // Text longer than a plain date is shown as stored, so nothing in it is hidden.
        if (date.isValid() && iso.size() == 10) {
            return QLocale().toString(date, shortDateFormat());
        }
        return iso;
    }
    if (value.typeId() == QMetaType::QByteArray) {
        return QString::fromUtf8(value.toByteArray());
    }
    return value.toString();
}

// The current day matters only to dates typed with a two-digit year.
QVariant valueFromText(Field field, const QString& text) {
    return valueFromText(field, text, QDate::currentDate());
}

QVariant valueFromText(Field field, const QString& text, const QDate& today) {
    const FieldDef& def = kFields.at(size_t(fieldIndex(field)));
    switch (def.type) {
    case FieldType::Integer16: {
        const QString t = text.trimmed();
        if (t.isEmpty()) {
            return QVariant();
        }
        bool ok = false;
        const int year = t.toInt(&ok);
        // toInt already fails on text that is no number or overflows int; the range then narrows
        // it to 16 bits, so 40000 parses but is refused.
        if (!ok || year < -32768 || year > 32767) {
            refuse(field, QStringLiteral("a whole number from -32768 to 32767"));
        }
        return QVariant(qint64(year));
    }
    case FieldType::Date: {
        const QString t = text.trimmed();
        if (t.isEmpty()) {
            return QVariant();
        }
        const QDate date = readDate(t, QLocale(), today);
        if (!date.isValid()) {
            const QDate example(1996, 12, 16);
            refuse(field, QStringLiteral("a date such as %1 or %2")
                              .arg(QLocale().toString(example, shortDateFormat()),
                                   example.toString(Qt::ISODate)));
        }
        return QVariant(date.toString(Qt::ISODate));
    }
    case FieldType::Text:
        // Text is not trimmed, unlike numbers and dates: a single blank is a value, not null.
        if (text.isEmpty()) {
            return QVariant();
        }
        if (codePointCount(text) > def.size) {
            refuse(field, QStringLiteral("up to %1 characters").arg(def.size));
        }
        return QVariant(text);
    // Only the key has this type, and the catalogue numbers it itself, so its text is passed back
    // unconverted.
    case FieldType::Integer32:
        break;
    }
    return QVariant(text);
}

} // namespace cw
