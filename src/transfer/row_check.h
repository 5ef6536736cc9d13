#pragma once

#include "store/catalogue_schema.h"
#include "transfer/csv_columns.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace cw {

class CsvRecord;

// One row of a file, checked against the catalogue's rules and ready to store: each field is
// no value, UTF-8 text, or (Year Recorded) a whole number.
struct CheckedRow {
    std::array<bool, FieldCount> present{};
    std::array<QByteArrayView, FieldCount> text{}; // into the record or into owned
    std::optional<std::int64_t> year;
    std::array<QByteArray, FieldCount> owned; // values that had to be converted

    // Artist, Title or Label as the duplicate check takes it: no value as the empty text.
    QByteArrayView keyText(int field) const { return present[field] ? text[field] : ""; }
};

// Checks one record read under map, with the same rules the window and the catalogue apply
// (field_text's valueFromText), and fills row. Returns the reason the row is refused, in the
// words of the field's own message ("Artist accepts up to 40 characters"); empty when it is
// accepted.
QString checkRow(const ColumnMap& map, const CsvRecord& record, CheckedRow& row);

} // namespace cw
