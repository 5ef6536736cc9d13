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
    QString shown = text.size() > kShown ? text.left(kShown) + QChar(0x2026) : text;
    shown.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QStringLiteral("\"%1\"").arg(shown);
}

QString converted(const ColumnMap& map, int field, const QString& text) {
    if (map.layout != CsvLayout::OnlineCollection) {
        return text;
    }
    switch (field) {
    case FieldArtist:
        return onlineArtist(text);
    case FieldLabel:
        return onlineLabel(text);
    case FieldMediaType:
        return onlineMediaType(text);
    case FieldYearRecorded:
        return onlineYear(text);
    case FieldDatePurchased:
        return onlineDate(text);
    default:
        return text;
    }
}

} // namespace

QString checkRow(const ColumnMap& map, const CsvRecord& record, CheckedRow& row) {
    if (!record.problem().isEmpty()) {
        return record.problem();
    }
    if (record.fieldCount() != map.columnCount) {
        return QStringLiteral("it has %1 fields where the first line has %2")
            .arg(record.fieldCount())
            .arg(map.columnCount);
    }
    row.present.fill(false);
    row.year.reset();
    for (int f = FieldArtist; f < FieldCount; ++f) {
        const int column = map.columnOf[f];
        if (column < 0) {
            continue;
        }
        const FieldDef& def = kFields[size_t(f)];
        QByteArrayView raw = record.field(column);
        if (raw.contains('\0')) {
            return QStringLiteral("%1 holds a NUL character").arg(fieldCaption(f));
        }
        // A text that fits in bytes fits in characters: taken as it is, without a QString.
        const bool plainText = def.type == FieldType::Text &&
                               map.layout != CsvLayout::OnlineCollection && raw.size() <= def.size;
        if (plainText) {
            if (!raw.isEmpty()) {
                row.present[f] = true;
                row.text[f] = raw;
            } else if (map.layout == CsvLayout::Cratewise && record.wasQuoted(column)) {
                row.present[f] = true; // "" in our own export: an empty text, not no value
                row.text[f] = QByteArrayView("");
            }
            continue;
        }
        const QString text = converted(map, f, QString::fromUtf8(raw.data(), raw.size()));
        QVariant value;
        try {
            value = valueFromText(f, text);
        } catch (const DbError& e) {
            QString reason = e.description();
            if (reason.endsWith(QLatin1Char('.'))) {
                reason.chop(1);
            }
            if (def.type == FieldType::Text) {
                return QStringLiteral("%1; this one has %2 (%3)")
                    .arg(reason)
                    .arg(text.toUcs4().size())
                    .arg(quotedSample(text));
            }
            return QStringLiteral("%1, not %2").arg(reason, quotedSample(text));
        }
        if (value.isNull()) {
            if (def.type == FieldType::Text && text.isEmpty() &&
                map.layout == CsvLayout::Cratewise && record.wasQuoted(column)) {
                row.present[f] = true;
                row.text[f] = QByteArrayView("");
            }
            continue;
        }
        row.present[f] = true;
        if (def.type == FieldType::Integer16) {
            row.year = value.toLongLong();
        } else {
            row.owned[f] = value.toString().toUtf8();
            row.text[f] = row.owned[f];
        }
    }
    return QString();
}

} // namespace cw
