#pragma once

#include "store/catalogue_schema.h"
#include "transfer/csv_columns.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace cw {

class CsvRecord;

// A value longer than its field takes, as the row had it.
struct LongValue {
    Field field = Field::Title;
    qsizetype length = 0; // in characters (code points), as the field counts them
    QString sample;       // its beginning, for the summary
};

// One row of a file, checked against the catalogue's rules and ready to store: each field is
// no value, UTF-8 text, or (Year Recorded) a whole number.
struct CheckedRow {
    std::array<bool, kFieldCount> present{};
    std::array<QByteArrayView, kFieldCount> text{}; // into the record or into owned
    std::optional<std::int64_t> year;
    std::array<QByteArray, kFieldCount> owned; // values that had to be converted
    // The values that were longer than their field, in field order; the text above holds
    // them cut to the field's length, whole characters only.
    std::vector<LongValue> longValues;
    // A value was refused because its bytes are not UTF-8.
    bool notUtf8 = false;

    // Artist, Title or Label as the duplicate check takes it: no value as the empty text.
    QByteArrayView keyText(Field field) const {
        const auto f = size_t(fieldIndex(field));
        return present[f] ? text[f] : "";
    }
};

enum class RowVerdict {
    Accepted,
    Empty,   // every field empty, in a layout other than ours: skipped
    TooLong, // accepted but for values longer than their field; row holds them shortened
    Refused,
};

// Checks records read under one header with the same rules the window and the catalogue apply
// (field_text's valueFromText), against one today for the whole file. Texts are checked as
// the bytes they are, so every character of a value is kept (U+FEFF included). Years, dates
// and formats recur from row to row, so what a text gave is kept and reused for the same text.
class RowChecker {
public:
    explicit RowChecker(ColumnMap map, QDate today = QDate::currentDate())
        : map_(std::move(map)), today_(today) {}

    // Fills row from record. For Refused, reason says why in the words of the field's own
    // message ("Year Recorded accepts a whole number ..."); for TooLong, it names each long
    // value with its length.
    RowVerdict check(const CsvRecord& record, CheckedRow& row, QString& reason);

private:
    QString checkNumberOrDate(int field, QByteArrayView raw, CheckedRow& row);
    // The column's text as this layout reads it into field f.
    QByteArrayView converted(int f, QByteArrayView raw);

    ColumnMap map_;
    QDate today_;
    QHash<QByteArray, std::int64_t> years_;
    QHash<QByteArray, QByteArray> dates_;
    QHash<QByteArray, QByteArray> formats_;
    std::array<QByteArray, kFieldCount> scratch_;
};

// The number of characters (code points) of well-formed UTF-8.
qsizetype utf8Length(QByteArrayView utf8);

// The message for a row's long values: "Title accepts up to 40 characters; this one has 63
// ("...")", or with shortened, "Title shortened from 63 to 40 characters ("...")".
QString longValuesText(const std::vector<LongValue>& values, bool shortened);

} // namespace cw
