#pragma once

#include "store/catalogue_schema.h"

#include <QString>
#include <QStringList>
#include <array>

namespace cw {

class CsvRecord;

// Whose CSV a header shows, which decides how its values are read.
enum class CsvLayout {
    Cratewise,        // our own export: every value as stored, "" an empty text
    OnlineCollection, // the collection export of the big online record database
    Other,            // any header that names some of the fields
};

// Which column of the file feeds each field of Alblums.
struct ColumnMap {
    CsvLayout layout = CsvLayout::Other;
    int columnCount = 0;
    std::array<int, kFieldCount> columnOf{}; // by Field; -1 when no column feeds it
    QStringList ignored;                     // header names of the columns not imported
};

// The header of our own export, in its order.
inline constexpr Field kExportFields[] = {Field::Artist,       Field::Title,         Field::Label,
                                          Field::MusicType,    Field::MediaType,     Field::Value,
                                          Field::YearRecorded, Field::DatePurchased, Field::Notes};

// The most columns an import header may have. Every file we know has a few dozen; a wider one
// is not a table of albums, and its names alone would fill the summary beyond reading.
inline constexpr int kMaxImportColumns = 1000;

// Maps a header record to the fields. Throws TransferError naming fileName when the header
// cannot be read, has more than kMaxImportColumns columns, names no field, or names one field
// twice.
ColumnMap mapColumns(const CsvRecord& header, const QString& fileName);

// Header names as a message or the summary shows them: the first dozen, each cut to a length a
// line can hold, and how many more there are. A header may be a megabyte of names, which no
// message box lays out in reasonable time.
QString shownColumnNames(const QStringList& names);
QString shownColumnName(const QString& name);

// A header name with case, blanks, '_', '-' and '.' taken away ("Year Recorded" and
// "year_recorded" both give "yearrecorded").
QString normalisedColumnName(const QString& name);

} // namespace cw
