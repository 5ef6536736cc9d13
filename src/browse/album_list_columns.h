#pragma once

#include "store/catalogue_schema.h"

#include <QString>
#include <QVariant>
#include <array>

namespace cw {

// The album list's columns, in their order: the export's fields, Notes as its first line.
inline constexpr std::array<Field, 9> kListColumns{
    Field::Artist, Field::Title,        Field::Label,         Field::MusicType, Field::MediaType,
    Field::Value,  Field::YearRecorded, Field::DatePurchased, Field::Notes,
};
inline constexpr int kListColumnCount = int(kListColumns.size());

// The text a cell shows: the value as the main window shows it (a date in the short format
// with its four-digit year), Notes to its first line break. Never cut: the view elides.
QString listCellText(Field field, const QVariant& value);

} // namespace cw
