#pragma once

namespace cw {

class Database;

// The catalogue's "general" text order for Find, registered on every catalogue connection as
// the collation CW_GENERAL: whole-field equality, case-insensitive for every letter (simple
// Unicode case folding), accents significant, no wildcards. ASCII takes a fast path.
inline constexpr char kGeneralCollation[] = "CW_GENERAL";
// The album list's quick filter in the same order: CW_CONTAINS(text, term) is 1 when the
// folded term occurs anywhere in the folded text; literal, so %, _ and * are plain characters.
inline constexpr char kGeneralContains[] = "CW_CONTAINS";
// Registers both; throws DbError when SQLite refuses either.
void registerGeneralCollation(Database& db);

// The order itself on UTF-8 text: <0, 0 or >0. Lexicographic over simply case-folded code
// points; a byte that is not well-formed UTF-8 sorts after every code point. A total order on
// any bytes (antisymmetric and transitive), as SQLite needs to sort and compare.
int compareGeneralText(const char* textA, int lengthA, const char* textB, int lengthB) noexcept;

// Whether term, case folded as above, occurs in text; the empty term occurs in every text.
bool containsGeneralText(const char* text, int length, const char* term, int termLength) noexcept;

} // namespace cw
