/*
 * Turns one CSV record into a row ready to store, or into a verdict with its reason.
 * RowChecker::check() empties the row, rejects broken or overlong records, then takes each mapped
 * column through the encoding test, the layout's conversion and either the number and date rules
 * or the length rule. Results are views into the record, the row's own storage or the checker's
 * members, so a row must be used or copied before the next record is read or checked.
 */
#include "row_check.h"

#include "csv_reader.h"
#include "online_collection.h"
#include "store/db_error.h"
#include "store/field_text.h"

#include <QStringDecoder>
#include <QVariant>

namespace cw {
namespace {

constexpr qsizetype kShown = 40;
// Distinct texts remembered a column; a file with more of them has the rest parsed each time.
constexpr qsizetype kRemembered = 1 << 16;

// The first kShown characters of text in quotes, never half a character.
QString quotedSample(const QString& text) {
    // cut counts UTF-16 units and seen counts characters: a surrogate pair advances cut by two and
    // seen by one, so the cut can't fall inside a pair.
    qsizetype cut = 0;
    for (qsizetype seen = 0; cut < text.size() && seen < kShown; ++seen) {
        cut += text[cut].isHighSurrogate() && cut + 1 < text.size() ? 2 : 1;
    }
    QString shown = cut < text.size() ? text.left(cut) + QChar(0x2026) : text;
    shown.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QStringLiteral("\"%1\"").arg(shown);
}

// Byte length of the first count characters of well-formed UTF-8.
qsizetype utf8Prefix(QByteArrayView utf8, qsizetype count) {
    // Stops at the lead byte of the character after the last one wanted, so continuation bytes
    // stay with their character. For "aéb" (4 bytes) and a count of 2 it stops at byte 3, just
    // before "b". Shorter text gives its full length.
    qsizetype at = 0;
    for (qsizetype seen = 0; at < utf8.size(); ++at) {
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80 && seen++ == count) {
            break;
        }
    }
    return at;
}

// UTF-8 as text with every character kept (QString::fromUtf8 drops a leading U+FEFF).
QString exactText(QByteArrayView utf8) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

// "1969.0" as "1969": a whole number written with a zero fraction, as pandas writes a year
// column with a gap in it. Anything else as it is.
QByteArrayView wholeNumberOf(QByteArrayView raw) {
    // " 1969.0 " gives "1969", while "1969.5" and "1969." come back untrimmed and unchanged, for
    // the field's own rule to judge.
    const QByteArrayView t = trimmedAscii(raw);
    const qsizetype dot = t.indexOf('.');
    if (dot < 0 || dot + 1 == t.size()) {
        return raw;
    }
    for (qsizetype i = dot + 1; i < t.size(); ++i) {
        if (t[i] != '0') {
            return raw;
        }
    }
    const qsizetype sign = !t.isEmpty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
    // There must be a digit before the point: ".0" and "-.0" are not taken as whole numbers.
    if (dot == sign) {
        return raw;
    }
    for (qsizetype i = sign; i < dot; ++i) {
        if (t[i] < '0' || t[i] > '9') {
            return raw;
        }
    }
    return t.first(dot);
}

bool allEmpty(const CsvRecord& record) {
    for (int c = 0; c < record.fieldCount(); ++c) {
        if (!record.field(c).isEmpty()) {
            return false;
        }
    }
    return true;
}

} // namespace

qsizetype utf8Length(QByteArrayView utf8) {
    // Continuation bytes have the form 10xxxxxx; counting the others counts characters, so "é",
    // two bytes, adds one.
    qsizetype n = 0;
    for (const char c : utf8) {
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return n;
}

QString longValuesText(const std::vector<LongValue>& values, bool shortened) {
    QStringList parts;
    for (const LongValue& v : values) {
        // The two messages take the numbers in opposite order: length then limit when shortened,
        // limit then length when refused.
        const int size = fieldDef(v.field).size;
        parts << (shortened ? QStringLiteral("%1 shortened from %2 to %3 characters (%4)")
                                  .arg(fieldCaption(v.field))
                                  .arg(v.length)
                                  .arg(size)
                                  .arg(v.sample)
                            : QStringLiteral("%1 accepts up to %2 characters; this one has %3 (%4)")
                                  .arg(fieldCaption(v.field))
                                  .arg(size)
                                  .arg(v.length)
                                  .arg(v.sample));
    }
    return parts.join(QStringLiteral("; "));
}

// The result may point into raw, scratch_ or formats_. Each field has its own scratch_ entry, so
// converting one field leaves the text of another in the same row intact; the next row overwrites
// it.
QByteArrayView RowChecker::converted(int f, QByteArrayView raw) {
    if (map_.layout != CsvLayout::OnlineCollection) {
        return raw;
    }
    switch (Field(f)) {
    case Field::Artist:
        return onlineArtist(raw, scratch_[size_t(f)]);
    case Field::Title:
        return onlineTitle(raw);
    case Field::Label:
        return onlineLabel(raw, scratch_[size_t(f)]);
    case Field::MediaType: {
        // A collection has a few hundred distinct formats at most.
        const auto known = formats_.constFind(QByteArray::fromRawData(raw.data(), raw.size()));
        if (known != formats_.constEnd()) {
            return *known;
        }
        QByteArray media = onlineMediaType(exactText(raw)).toUtf8();
        if (formats_.size() < kRemembered) {
            return *formats_.insert(raw.toByteArray(), media);
        }
        scratch_[size_t(f)] = std::move(media);
        return scratch_[size_t(f)];
    }
    case Field::YearRecorded:
        return onlineYear(raw);
    case Field::DatePurchased:
        return onlineDate(raw);
    default:
        return raw;
    }
}

RowVerdict RowChecker::check(const CsvRecord& record, CheckedRow& row, QString& reason) {
    reason.clear();
    // The caller may pass the same row again and again, so whatever the last record left must go
    // before any return. Old entries in text may stay, as present says which of them count.
    row.present.fill(false);
    row.year.reset();
    row.longValues.clear();
    row.notUtf8 = false;
    if (!record.problem().isEmpty()) {
        reason = record.problem();
        return RowVerdict::Refused;
    }
    const bool ours = map_.layout == CsvLayout::Cratewise;
    // In our own export a row of separators alone is an album with no values; elsewhere it
    // is what a spreadsheet writes for an empty formatted row.
    if (ours ? record.isBlank() : allEmpty(record)) {
        return RowVerdict::Empty;
    }
    const int fields = record.fieldCount();
    // Extra fields are tolerated while they are empty, as with trailing separators. With 8 columns
    // in the header and 10 fields in the row, a value in the last is refused as field 10.
    for (int c = map_.columnCount; c < fields; ++c) {
        if (!record.field(c).isEmpty()) {
            reason = QStringLiteral("it has %1 fields where the first line has %2, and field %3 "
                                    "is not empty")
                         .arg(fields)
                         .arg(map_.columnCount)
                         .arg(c + 1);
            return RowVerdict::Refused;
        }
    }
    for (int f = fieldIndex(Field::Artist); f < kFieldCount; ++f) {
        const int column = map_.columnOf[size_t(f)];
        // A row that ends early has its missing fields empty.
        if (column < 0 || column >= fields) {
            continue;
        }
        const QByteArrayView raw = record.field(column);
        // This must come before any conversion or counting, since the helpers above count and cut
        // correctly only in well-formed UTF-8.
        if (!record.isUtf8(column)) {
            row.notUtf8 = true;
            reason = QStringLiteral("%1 is not UTF-8 text (is the file saved in another "
                                    "encoding?)")
                         .arg(fieldCaption(Field(f)));
            return RowVerdict::Refused;
        }
        if (raw.contains('\0')) {
            reason = QStringLiteral("%1 holds a NUL character").arg(fieldCaption(Field(f)));
            return RowVerdict::Refused;
        }
        // Converted before the length test, so the limit applies to the text that will be stored
        // and not to the text in the file.
        const QByteArrayView text = converted(f, raw);
        const FieldDef& def = kFields[size_t(f)];
        if (def.type != FieldType::Text) {
            reason = checkNumberOrDate(f, text, row);
            if (!reason.isEmpty()) {
                return RowVerdict::Refused;
            }
            continue;
        }
        // An empty text is no value, so the field stays absent, unless our own layout marks it as
        // a real empty text by its quotes.
        if (text.isEmpty()) {
            if (ours && record.wasQuoted(column)) {
                row.present[size_t(f)] = true; // "" in our own export: an empty text
                row.text[size_t(f)] = QByteArrayView("");
            }
            continue;
        }
        row.present[size_t(f)] = true;
        row.text[size_t(f)] = text;
        // A text that fits in bytes fits in characters.
        if (text.size() <= def.size) {
            continue;
        }
        const qsizetype length = utf8Length(text);
        if (length > def.size) {
            row.longValues.push_back(
                {Field(f), length,
                 quotedSample(exactText(text.first(utf8Prefix(text, kShown + 1))))});
            row.text[size_t(f)] = text.first(utf8Prefix(text, def.size));
        }
    }
    // Decided only after all fields are checked: a later field that is refused outright takes
    // precedence, and the message can name every long value of the row.
    if (!row.longValues.empty()) {
        reason = longValuesText(row.longValues, false);
        return RowVerdict::TooLong;
    }
    return RowVerdict::Accepted;
}

// Returns the reason for a refusal, or an empty string when the value was taken or there was none;
// in the latter case the field stays absent.
QString RowChecker::checkNumberOrDate(int f, QByteArrayView raw, CheckedRow& row) {
    const bool year = f == fieldIndex(Field::YearRecorded);
    const QByteArrayView t = year ? wholeNumberOf(raw) : raw;
    const QByteArray key = QByteArray::fromRawData(t.data(), t.size());
    if (year) {
        // A remembered answer stays right because today_, which valueFromText also gets, doesn't
        // change during a check. Refused texts are not remembered and are parsed again each time.
        const auto known = years_.constFind(key);
        if (known != years_.constEnd()) {
            row.present[size_t(f)] = true;
            row.year = *known;
            return QString();
        }
    } else {
        const auto known = dates_.constFind(key);
        if (known != dates_.constEnd()) {
            row.present[size_t(f)] = true;
            row.text[size_t(f)] = *known;
            return QString();
        }
    }
    const QString text = exactText(t);
    QVariant value;
    try {
        value = valueFromText(Field(f), text, today_);
    } catch (const DbError& e) {
        QString reason = e.description();
        // The description becomes the first half of a longer sentence, so its full stop has to go.
        if (reason.endsWith(QLatin1Char('.'))) {
            reason.chop(1);
        }
        // The value as the file has it, fraction and all.
        return QStringLiteral("%1, not %2").arg(reason, quotedSample(exactText(raw)));
    }
    if (value.isNull()) {
        return QString();
    }
    row.present[size_t(f)] = true;
    if (year) {
        row.year = value.toLongLong();
        if (years_.size() < kRemembered) {
            // The key is the text after wholeNumberOf, so "1969.0" and "1969" share one entry.
            years_.insert(t.toByteArray(), *row.year);
        }
        return QString();
    }
    QByteArray iso = value.toString().toUtf8();
    if (dates_.size() < kRemembered) {
        // The view points at the bytes held by the hash, which outlive this call; iso itself is a
        // local.
        row.text[size_t(f)] = *dates_.insert(t.toByteArray(), std::move(iso));
        return QString();
    }
    // With the memory full, the row keeps the converted date itself, or the view would dangle once
    // iso is gone.
    row.owned[size_t(f)] = std::move(iso);
    row.text[size_t(f)] = row.owned[size_t(f)];
    return QString();
}

} // namespace cw
