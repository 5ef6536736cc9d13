#pragma once

#include "store/catalogue_schema.h"
#include "store/sqlite_database.h"

#include <cstdint>
#include <span>

namespace cw {

// The catalogue's albums in bulk, as an import or an export reads and writes them. The SQL on
// the table is written here, from the schema's field table; every value is bound.

std::int64_t albumCount(const Database& db);
// The largest key stored; 0 when there is none.
std::int64_t largestAlbumKey(const Database& db);

// Every album's fields, the columns in the order given; in key order when asked (slower on a
// large catalogue than the table's own order).
Statement selectAlbums(const Database& db, std::span<const Field> fields, bool inKeyOrder);
// The same fields of one album, its key bound to parameter 1.
Statement selectAlbumByKey(const Database& db, std::span<const Field> fields);

// An INSERT of rows albums at once, each with every field but the key: the value of field f of
// row r goes to parameter albumParameter(r, f).
Statement insertAlbums(const Database& db, std::size_t rows);
constexpr int albumParameter(std::size_t row, Field field) {
    return int(row) * (kFieldCount - 1) + fieldIndex(field);
}

} // namespace cw
