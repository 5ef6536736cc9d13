#pragma once

#include "store/catalogue_schema.h"
#include <QString>
#include <cstdint>
#include <optional>

namespace cw {

class Database;

// The key of the first record in stored order whose field (Artist, Title or Label, by Field)
// equals term under the catalogue's general text order; none when no record does. The term
// is bound as a parameter, so no character of it changes the query; a term longer than the
// field never matches. A large catalogue is scanned in key ranges side by side.
std::optional<std::int64_t> findFirstKey(Database& db, Field field, const QString& term);

} // namespace cw
