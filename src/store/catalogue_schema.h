#pragma once

#include <QByteArray>
#include <array>
#include <span>

namespace cw {

class Database;

inline constexpr char kCatalogueFileName[] = "Cratewise Data.cwf";
// "CWF1" in the file header marks a Cratewise catalogue for any tool that looks.
inline constexpr int kApplicationId = 0x43574631;
// Named CHECK constraints came in without a change of version: the stored data and what every
// field takes are the same, so older versions read and write newer files as before.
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

// The name of the CHECK constraint that holds field to what it takes ("Artist_length"), in
// catalogues made since the constraints were named; empty for the key.
QByteArray checkConstraintName(Field field);

// Checks that db holds a catalogue the record set can show: the header marks, a table
// Alblums (not a view, a virtual or a WITHOUT ROWID table) with every field, Alblum_ID its
// INTEGER PRIMARY KEY; and reads its first and last rows, so a file damaged where the first
// record lies is refused here rather than shown as an empty window. Throws DbError naming the
// file: ErrNotACatalogue or ErrLaterVersion with the reason, else the engine's failure.
void checkCatalogueSchema(const Database& db);

} // namespace cw
