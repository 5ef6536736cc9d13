#pragma once

#include <array>

namespace cw {

class Database;

inline constexpr char kCatalogueFileName[] = "Cratewise Data.cwf";
// "CWF1" in the file header marks a Cratewise catalogue for any tool that looks.
inline constexpr int kApplicationId = 0x43574631;
inline constexpr int kSchemaVersion = 1;

enum class FieldType { Integer32, Integer16, Text, Date };

struct FieldDef {
    const char* name;
    FieldType type;
    int size; // characters for text; 0 where the type sets the width
};

// The columns of Alblums, in their order.
enum Field : int {
    FieldAlblumId = 0,
    FieldArtist,
    FieldTitle,
    FieldLabel,
    FieldMediaType,
    FieldMusicType,
    FieldValue,
    FieldYearRecorded,
    FieldDatePurchased,
    FieldNotes,
    FieldCount
};

inline constexpr std::array<FieldDef, FieldCount> kFields{{
    {"Alblum_ID", FieldType::Integer32, 0},
    {"Artist", FieldType::Text, 40},
    {"Title", FieldType::Text, 40},
    {"Label", FieldType::Text, 40},
    {"MediaType", FieldType::Text, 20},
    {"MusicType", FieldType::Text, 20},
    {"Value", FieldType::Text, 8},
    {"YearRecorded", FieldType::Integer16, 0},
    {"DatePurchased", FieldType::Date, 0},
    {"Notes", FieldType::Text, 255},
}};

// Writes the table Alblums, its index and the header marks into an empty database.
void createCatalogueSchema(Database& db);

} // namespace cw
