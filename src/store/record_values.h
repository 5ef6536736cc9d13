#pragma once

#include "store/catalogue_schema.h"
#include <QString>
#include <QVariant>
#include <optional>

namespace cw {

class Statement;

// Moving values between QVariant and SQLite for the record set.

// Binds value to parameter index: null QVariant or null QString as NULL, text as UTF-8,
// integers and booleans as integers, reals as reals, QByteArray as a blob, QDate as ISO text.
// Throws DbError when SQLite refuses the value.
void bindValue(Statement& stmt, int index, const QVariant& value);

// Column as SQLite holds it: NULL as a null QVariant, INTEGER as qint64, FLOAT as double,
// TEXT as QString, BLOB as QByteArray.
QVariant columnValue(const Statement& stmt, int column);

// Whether value is the key (used to let the hidden key box write back unchanged); no key (a
// new record) matches a null or empty value only.
bool isSameKey(const QVariant& value, std::optional<qint64> key);

// The number of code points in text, as SQLite's length() counts them.
qsizetype codePointCount(const QString& text);

// What a field accepts, for the message when the engine refuses a value, such as
// "Artist takes at most 40 characters".
QString fieldAccepts(Field field);

} // namespace cw
