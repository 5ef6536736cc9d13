#pragma once

struct sqlite3;

namespace cw {

// The catalogue's "general" text order for Find, registered on every catalogue connection as
// the collation CW_GENERAL: whole-field equality, case-insensitive for every letter (simple
// Unicode case folding), accents significant, no wildcards. ASCII takes a fast path.
inline constexpr char kGeneralCollation[] = "CW_GENERAL";
void registerGeneralCollation(sqlite3* db);

} // namespace cw
