#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace cw {

// Reading the collection export of the big online record database into our fields. Each takes
// the column's UTF-8 text and gives the value to check and store, as a view into the column's
// own bytes or into out; what it does not recognise is passed on, so the field's own check
// decides. Artist, Title and Label lose the spaces around them (the database's export pads
// some), which no other layout does.

// "Laufey (2)" -> "Laufey": the database's number that tells artists of one name apart,
// after every artist of a list ("A (2), B (3)").
QByteArrayView onlineArtist(QByteArrayView artist, QByteArray& out);
QByteArrayView onlineTitle(QByteArrayView title);
// The first label of a comma-separated list, without its number as for artists.
QByteArrayView onlineLabel(QByteArrayView labels, QByteArray& out);
// The year of a release year or date ("1977-05-00" -> "1977"); the database's 0 for an
// unknown year (also "0000-00-00") and an empty column give no value.
QByteArrayView onlineYear(QByteArrayView released);
// The date of a date and time ("2023-01-15 10:22:33" -> "2023-01-15").
QByteArrayView onlineDate(QByteArrayView dateAdded);
// The media type of the first format item that names one ("2xLP, Album" -> "Vinyl");
// "Other" when none does, no value for an empty format.
QString onlineMediaType(const QString& format);

// Spaces, tabs and line breaks around a text taken away.
QByteArrayView trimmedAscii(QByteArrayView text);

} // namespace cw
