#pragma once

#include "store/catalogue_schema.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>

namespace cw {

class Database;

// The SQL texts of the record set. Column names come only from the schema's field table; every
// value is a bound parameter, numbered by its field (?1 Artist .. ?9 Notes, ?10 the key).
// A mask holds bit f for field f.

// "SELECT Alblum_ID, Artist, ... Notes FROM Alblums WHERE Alblum_ID = ?1"
QByteArray selectRowSql();
// INSERT of the fields in mask (DEFAULT VALUES when none), returning the whole row as stored
// in selectRowSql's columns.
QByteArray insertSql(std::uint32_t mask);
// UPDATE of the fields in mask (at least one) of the row whose key is ?10, returning the whole
// row as stored (no row when none has the key).
QByteArray updateSql(std::uint32_t mask);
// The first key in stored order whose field equals ?1 under the general text order.
QByteArray findFirstSql(Field field);
// The same within the keys ?2 to ?3.
QByteArray findFirstInRangeSql(Field field);

inline constexpr int kKeyParameter = 10;

// Which field in mask a write that SQLite refused with a constraint failure (rc) is about,
// without reading the wording of the engine's message: a catalogue made since its CHECK
// constraints were named gives the constraint's name ("Artist_length") in the message; for
// one made before, each value in mask is tried alone against the table's own constraints, in
// a savepoint that is rolled back. -1 when no single field of mask is to blame.
int refusedField(Database& db, int rc, const QString& message, std::uint32_t mask,
                 const std::array<QVariant, kFieldCount>& values);

} // namespace cw
