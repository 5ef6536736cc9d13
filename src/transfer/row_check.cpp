/*
 * Checks one CSV record field by field and fills a CheckedRow, stopping at the first field that is
 * refused. Short plain texts are taken directly from the record, years and dates seen before come
 * from years_ and dates_, and the rest goes through checkConverted(), which applies the online
 * export's conversions and then valueFromText(). The texts in the row are views, so the row is
 * good only while the record, the checker and the row's own owned values last.
 */
#include "row_check.h"

#include "csv_reader.h"
#include "online_collection.h"
#include "store/db_error.h"
#include "store/field_text.h"

#include <QVariant>

namespace cw {
namespace {

QString quotedSample(const QString& text) {
    constexpr int kShown = 40;
    // Cut before the line breaks are spelled out, so the sample can come out longer than 40
    // characters.
    QString shown = text.size() > kShown ? text.left(kShown) + QChar(0x2026) : text;
    shown.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QStringLiteral("\"%1\"").arg(shown);
}

QString converted(const ColumnMap& map, int field, const QString& text) {
    if (map.layout != CsvLayout::OnlineCollection) {
        return text;
    }
    switch (Field(field)) {
    case Field::Artist:
        return onlineArtist(text);
    case Field::Label:
        return onlineLabel(text);
    case Field::MediaType:
        return onlineMediaType(text);
    case Field::YearRecorded:
        return onlineYear(text);
    case Field::DatePurchased:
        return onlineDate(text);
    default:
        return text;
    }
}

} // namespace

QString RowChecker::check(const CsvRecord& record, CheckedRow& row) {
    if (!record.problem().isEmpty()) {
        return record.problem();
    }
    // An uneven record could put values under the wrong columns, so it is refused as a whole.
    if (record.fieldCount() != map_.columnCount) {
        return QStringLiteral("it has %1 fields where the first line has %2")
            .arg(record.fieldCount())
            .arg(map_.columnCount);
    }
    // The caller may pass the same row again. Texts of fields left absent are not cleared, so
    // present must be asked first.
    row.present.fill(false);
    row.year.reset();
    const bool ours = map_.layout == CsvLayout::Cratewise;
    const bool online = map_.layout == CsvLayout::OnlineCollection;
    for (int f = fieldIndex(Field::Artist); f < kFieldCount; ++f) {
        const int column = map_.columnOf[size_t(f)];
        if (column < 0) {
            continue;
        }
        const FieldDef& def = kFields[size_t(f)];
        const QByteArrayView raw = record.field(column);
        if (raw.contains('\0')) {
            return QStringLiteral("%1 holds a NUL character").arg(fieldCaption(Field(f)));
        }
        // A text that fits in bytes fits in characters: taken as it is, without a QString.
        if (def.type == FieldType::Text && !online && raw.size() <= def.size) {
            if (!raw.isEmpty()) {
                row.present[size_t(f)] = true;
                row.text[size_t(f)] = raw;
            } else if (ours && record.wasQuoted(column)) {
                row.present[size_t(f)] = true; // "" in our own export: an empty text
                row.text[size_t(f)] = QByteArrayView("");
            }
            continue;
        }
        if (f == fieldIndex(Field::YearRecorded) && !online) {
            // fromRawData() wraps the bytes without copying them, which is enough for a lookup;
            // the stored keys are made with toByteArray(), a copy that outlives the record.
            const auto known = years_.constFind(QByteArray::fromRawData(raw.data(), raw.size()));
            if (known != years_.constEnd()) {
                row.present[size_t(f)] = true;
                row.year = *known;
                continue;
            }
        } else if (f == fieldIndex(Field::DatePurchased) && !online) {
            const auto known = dates_.constFind(QByteArray::fromRawData(raw.data(), raw.size()));
            if (known != dates_.constEnd()) {
                row.present[size_t(f)] = true;
                row.text[size_t(f)] = *known;
                continue;
            }
        }
        // Reached, among others, by a text with more bytes than the limit has characters: 40
        // two-byte characters are 80 bytes, and only the decoded text shows whether they fit.
        const QString reason = checkConverted(f, column, record, row);
        if (!reason.isEmpty()) {
            return reason;
        }
    }
    return QString();
}

QString RowChecker::checkConverted(int f, int column, const CsvRecord& record, CheckedRow& row) {
    // At most 65536 texts each for years and dates; later new ones are still checked, just not
    // kept.
    constexpr qsizetype kRemembered = 1 << 16;
    const FieldDef& def = kFields[size_t(f)];
    const QByteArrayView raw = record.field(column);
    const QString text = converted(map_, f, QString::fromUtf8(raw.data(), raw.size()));
    QVariant value;
    try {
        value = valueFromText(Field(f), text);
    } catch (const DbError& e) {
        // The message is continued below, so its full stop goes.
        QString reason = e.description();
        if (reason.endsWith(QLatin1Char('.'))) {
            reason.chop(1);
        }
        if (def.type == FieldType::Text) {
            // The length is given in code points, so a character that takes two UTF-16 units
            // counts once.
            return QStringLiteral("%1; this one has %2 (%3)")
                .arg(reason)
                .arg(text.toUcs4().size())
                .arg(quotedSample(text));
        }
        return QStringLiteral("%1, not %2").arg(reason, quotedSample(text));
    }
    const bool remember = map_.layout != CsvLayout::OnlineCollection;
    if (value.isNull()) {
        if (def.type == FieldType::Text && text.isEmpty() && map_.layout == CsvLayout::Cratewise &&
            record.wasQuoted(column)) {
            row.present[size_t(f)] = true;
            row.text[size_t(f)] = QByteArrayView("");
        }
        return QString();
    }
    row.present[size_t(f)] = true;
    if (def.type == FieldType::Integer16) {
        row.year = value.toLongLong();
        if (remember && years_.size() < kRemembered) {
            years_.insert(raw.toByteArray(), *row.year);
        }
        return QString();
    }
    if (def.type == FieldType::Date && remember && dates_.size() < kRemembered) {
        // The view stays good when the hash grows: the QByteArray may move, its bytes do not, and
        // no entry is removed.
        const auto at = dates_.insert(raw.toByteArray(), value.toString().toUtf8());
        row.text[size_t(f)] = *at;
        return QString();
    }
    // owned holds the bytes that text points at; a view of the temporary would dangle.
    row.owned[size_t(f)] = value.toString().toUtf8();
    row.text[size_t(f)] = row.owned[size_t(f)];
    return QString();
}

} // namespace cw
