#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace cw {

// Writing RFC 4180 CSV: fields joined by commas, records ended by CRLF, a field in quotes only
// where it must be (it holds a comma, a quote, a CR or a LF, or is an empty text, so that it
// reads back as text rather than as no value), quotes inside doubled. Text is written byte for
// byte as given.

// Appends one field, with the comma before it unless it is the first of its record. With
// protectFormula, a value a spreadsheet would run as a formula (beginning with =, +, -, @, a
// tab or a CR) gets an apostrophe before it.
void appendCsvField(QByteArray& out, QByteArrayView utf8, bool first, bool protectFormula = false);
// Appends a field that holds no value: nothing between its commas.
void appendCsvNoValue(QByteArray& out, bool first);
void endCsvRecord(QByteArray& out);

} // namespace cw
