#pragma once

#include "store/catalogue_schema.h"
#include "transfer/csv_columns.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace cw {

class CsvRecord;

// One row of a file, checked against the catalogue's rules and ready to store: each field is
// no value, UTF-8 text, or (Year Recorded) a whole number.
struct CheckedRow {
    std::array<bool, kFieldCount> present{};
    std::array<QByteArrayView, kFieldCount> text{}; // into the record or into owned
    std::optional<std::int64_t> year;
    std::array<QByteArray, kFieldCount> owned; // values that had to be converted

    // Artist, Title or Label as the duplicate check takes it: no value as the empty text.
    QByteArrayView keyText(Field field) const {
        const auto f = size_t(fieldIndex(field));
        return present[f] ? text[f] : "";
    }
};

// Checks records read under one header with the same rules the window and the catalogue apply
// (field_text's valueFromText). Years and dates recur from row to row, so what valueFromText
// made of a text is kept and reused for the same text.
class RowChecker {
public:
    explicit RowChecker(ColumnMap map) : map_(std::move(map)) {}

    // Fills row from record. Returns the reason the row is refused, in the words of the
    // field's own message ("Artist accepts up to 40 characters"); empty when it is accepted.
    QString check(const CsvRecord& record, CheckedRow& row);

private:
    QString checkConverted(int field, int column, const CsvRecord& record, CheckedRow& row);

    ColumnMap map_;
    QHash<QByteArray, std::int64_t> years_;
    QHash<QByteArray, QByteArray> dates_;
};

} // namespace cw
