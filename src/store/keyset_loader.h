#pragma once

#include <cstdint>
#include <vector>

namespace cw {

class Database;

// Every Alblum_ID of the table in ascending order, read from the small key index in one pass.
// Throws DbError naming the file.
std::vector<std::int64_t> loadKeyset(Database& db);

} // namespace cw
