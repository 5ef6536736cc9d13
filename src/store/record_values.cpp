#include "store/record_values.h"

#include "store/catalogue_schema.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <sqlite3.h>

namespace cw {

int bindValue(sqlite3_stmt* stmt, int index, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return sqlite3_bind_null(stmt, index);
    }
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        if (text.isNull()) {
            return sqlite3_bind_null(stmt, index);
        }
        const QByteArray utf8 = text.toUtf8();
        return sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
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
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        if (ok && v >= 0) {
            return sqlite3_bind_int64(stmt, index, v);
        }
        return sqlite3_bind_double(stmt, index, value.toDouble());
    }
    case QMetaType::Float:
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDate date = value.toDate();
        if (!date.isValid()) {
            return sqlite3_bind_null(stmt, index);
        }
        const QByteArray iso = date.toString(Qt::ISODate).toLatin1();
        return sqlite3_bind_text64(stmt, index, iso.constData(), sqlite3_uint64(iso.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        return sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

QVariant columnValue(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_BLOB: {
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(blob, sqlite3_column_bytes(stmt, column)));
    }
    default:
        return QVariant();
    }
}

bool isSameKey(const QVariant& value, qint64 key) {
    if (!value.isValid() || value.isNull()) {
        return key < 0;
    }
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty()) {
        return key < 0;
    }
    bool ok = false;
    const qlonglong v = value.toLongLong(&ok);
    return ok && key >= 0 && v == key;
}

qsizetype codePointCount(const QString& text) {
    // A low surrogate is the second half of a character only after a high one; unpaired,
    // it is stored as a character of its own (UTF-8 has no halves).
    qsizetype count = 0;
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
    case FieldType::Integer32:
        break;
    }
    return QStringLiteral("%1 is numbered by the catalogue").arg(name);
}

} // namespace cw
