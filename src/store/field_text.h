#pragma once

#include "store/catalogue_schema.h"
#include <QDate>
#include <QString>
#include <QVariant>

namespace cw {

// How a field's value is shown in its control and how the user's text becomes a value again.

// The field's caption as the user knows it ("Year Recorded").
QString fieldCaption(Field field);

// The system's short date format with a four-digit year ("M/d/yyyy" in the United States).
QString shortDateFormat();

// The text a control shows for a stored value: a missing value as empty, a year as a whole
// number, an ISO date in the short date format. A value that is not of the field's kind
// (written by another tool) is shown as it is, so the user can see and correct it.
QString displayText(Field field, const QVariant& value);

// The value to store for what the user typed: empty text clears the field. A date is read as
// readDate reads it (store/date_text.h), with the century of a two-digit year chosen around
// today, and stored as ISO text. Throws DbError (ErrFieldRefused) with a message that names
// the field and what it accepts.
QVariant valueFromText(Field field, const QString& text);
QVariant valueFromText(Field field, const QString& text, const QDate& today);

} // namespace cw
