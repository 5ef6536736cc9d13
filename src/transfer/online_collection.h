#pragma once

#include <QString>

namespace cw {

// Reading the collection export of the big online record database into our fields. Each takes
// the column's text and gives the value to check and store; what it does not recognise is
// passed on unchanged, so the field's own check decides.

// "Laufey (2)" -> "Laufey": the database's number that tells artists of one name apart,
// after every artist of a list ("A (2), B (3)").
QString onlineArtist(const QString& artist);
// The first label of a comma-separated list.
QString onlineLabel(const QString& labels);
// The media type of the first format item that names one ("2xLP, Album" -> "Vinyl");
// "Other" when none does, no value for an empty format.
QString onlineMediaType(const QString& format);
// The year of a release year or date ("1977-05-00" -> "1977").
QString onlineYear(const QString& released);
// The date of a date and time ("2023-01-15 10:22:33" -> "2023-01-15").
QString onlineDate(const QString& dateAdded);

} // namespace cw
