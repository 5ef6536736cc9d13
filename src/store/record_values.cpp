/*
 * Converts values between QVariant and SQLite, and holds the checks and wording the record set
 * needs around them. bindValue chooses the storage class from the variant's type, while
 * columnValue goes by the class SQLite reports for the value, so a date bound as text comes back
 * as a string. The other functions touch no statement, and nothing here keeps state between calls.
 */
#include "store/record_values.h"

#include "store/catalogue_schema.h"
#include "store/sqlite_database.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>

namespace cw {

void bindValue(Statement& stmt, int index, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        stmt.bindNull(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        // A variant holding a null QString is not itself null in Qt 6, so the string is asked
        // again. An empty string that is not null stays text.
        if (text.isNull()) {
            stmt.bindNull(index);
        } else {
            stmt.bindText(index, text.toUtf8());
        }
        return;
    }
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        stmt.bind(index, std::int64_t(value.toLongLong()));
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        // A value above the signed range wraps when converted: 2^64 - 1 comes back as -1. The sign
        // gives it away, and it is bound as a double, which keeps the size but not every digit.
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        if (ok && v >= 0) {
            stmt.bind(index, std::int64_t(v));
        } else {
            stmt.bind(index, value.toDouble());
        }
        return;
    }
    case QMetaType::Float:
    case QMetaType::Double:
        stmt.bind(index, value.toDouble());
        return;
    case QMetaType::QByteArray:
        stmt.bindBlob(index, value.toByteArray());
        return;
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        // A QDateTime loses its time of day here; only the date is stored.
        const QDate date = value.toDate();
        if (!date.isValid()) {
            stmt.bindNull(index);
        } else {
            stmt.bindText(index, date.toString(Qt::ISODate).toLatin1());
        }
        return;
    }
    default:
        stmt.bindText(index, value.toString().toUtf8());
        return;
    }
}

QVariant columnValue(const Statement& stmt, int column) {
    // The type is asked before the value is read, because reading a value in another form can
    // convert it inside SQLite.
    switch (stmt.columnType(column)) {
    case ColumnInteger:
        return QVariant(qint64(stmt.columnInt64(column)));
    case ColumnFloat:
        return QVariant(stmt.columnDouble(column));
    case ColumnText:
        return QVariant(stmt.columnText(column));
    case ColumnBlob:
        return QVariant(stmt.columnBlob(column));
    case ColumnNull:
        break;
    }
    return QVariant();
}

bool isSameKey(const QVariant& value, std::optional<qint64> key) {
    if (!value.isValid() || value.isNull()) {
        return !key;
    }
    // An emptied text box gives an empty string, which counts as no key, just as null does.
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty()) {
        return !key;
    }
    // With key 7, the text "7" matches while "7a" fails to convert and does not. Without a key a
    // number never matches, not even 0.
    bool ok = false;
    const qlonglong v = value.toLongLong(&ok);
    return ok && key && v == *key;
}

qsizetype codePointCount(const QString& text) {
    // A low surrogate is the second half of a character only after a high one; unpaired,
    // it is stored as a character of its own (UTF-8 has no halves).
    qsizetype count = 0;
    // Each UTF-16 unit counts except the low half of a pair: the letter a followed by one emoji is
    // three units and gives 2.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())) {
            ++count;
        }
    }
    return count;
}

QString fieldAccepts(Field field) {
    const FieldDef& f = kFields.at(size_t(fieldIndex(field)));
    const QString name = QString::fromLatin1(f.name);
    switch (f.type) {
    case FieldType::Text:
        return QStringLiteral("%1 takes at most %2 characters").arg(name).arg(f.size);
    case FieldType::Integer16:
        return QStringLiteral("%1 takes a whole number from -32768 to 32767").arg(name);
    case FieldType::Date:
        return QStringLiteral("%1 takes a real calendar date, such as 1996-12-16").arg(name);
    // Leaves the switch for the return below it, which words the key's case.
    case FieldType::Integer32:
        break;
    }
    return QStringLiteral("%1 is numbered by the catalogue").arg(name);
}

} // namespace cw
