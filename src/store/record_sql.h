#pragma once

#include "store/catalogue_schema.h"
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace cw {

// The SQL texts of the record set. Column names come only from the schema's field table; every
// value is a bound parameter, numbered by its field (?1 Artist .. ?9 Notes, ?10 the key).
// A mask holds bit f for field f.

// "SELECT Alblum_ID, Artist, ... Notes FROM Alblums WHERE Alblum_ID = ?1"
QByteArray selectRowSql();
// INSERT of the fields in mask (DEFAULT VALUES when none).
QByteArray insertSql(std::uint32_t mask);
// UPDATE of the fields in mask (at least one) of the row whose key is ?10.
QByteArray updateSql(std::uint32_t mask);
// The first key in stored order whose field equals ?1 under the general text order.
QByteArray findFirstSql(Field field);
// The same within the keys ?2 to ?3.
QByteArray findFirstInRangeSql(Field field);

inline constexpr int kKeyParameter = 10;

// Which field in mask a CHECK failure message of SQLite is about ("CHECK constraint failed:
// length(Artist) <= 40" names its column); -1 when none of them.
int refusedField(const QString& message, std::uint32_t mask);

} // namespace cw
