#pragma once

#include "store/catalogue_schema.h"
#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

namespace cw {

class Database;

// A FindFirst over a large table, done side by side: the keyset is cut into consecutive key
// ranges, the first scanned on db and each other on a read-only connection of its own, and
// the match in the lowest range wins (ranges above a match are stopped). The answer is the
// same as one scan's: the first key in stored order whose field equals term (UTF-8), or -1.
//
// std::nullopt when it is not worth it or not possible (a small table, one processor, a
// transaction open on db, a file another connection holds exclusively, any failure); the
// caller then scans on its own connection, which also reports any error properly.
std::optional<std::int64_t> findFirstKeyInParallel(Database& db, Field field,
                                                   const QByteArray& term,
                                                   const std::vector<std::int64_t>& keys);

// The same for a caller with no keyset: the ranges are cut evenly between the lowest and the
// highest key, which suits a catalogue whose keys were handed out one after another.
std::optional<std::int64_t> findFirstKeyInParallel(Database& db, Field field,
                                                   const QByteArray& term, std::int64_t lowestKey,
                                                   std::int64_t highestKey);

} // namespace cw
