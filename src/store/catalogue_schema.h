#pragma once

#include <array>
#include <span>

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
enum class Field : int {
    AlblumId = 0,
    Artist,
    Title,
    Label,
    MediaType,
    MusicType,
    Value,
    YearRecorded,
    DatePurchased,
    Notes,
};
inline constexpr int kFieldCount = 10;

// The field's position among the columns (0 for Alblum_ID).
constexpr int fieldIndex(Field f) {
    return static_cast<int>(f);
}

inline constexpr std::array<Field, kFieldCount> kAllFields{
    Field::AlblumId,  Field::Artist, Field::Title,        Field::Label,         Field::MediaType,
    Field::MusicType, Field::Value,  Field::YearRecorded, Field::DatePurchased, Field::Notes,
};

// Every field but the key, which the catalogue numbers itself.
inline constexpr std::span<const Field> kUserFields{kAllFields.data() + 1, kFieldCount - 1};

inline constexpr std::array<FieldDef, kFieldCount> kFields{{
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

constexpr const FieldDef& fieldDef(Field f) {
    return kFields[fieldIndex(f)];
}

// Writes the table Alblums, its index and the header marks into an empty database.
void createCatalogueSchema(Database& db);

} // namespace cw
