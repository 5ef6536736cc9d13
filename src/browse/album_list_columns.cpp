/*
 * Makes the text of an album list cell, cutting Notes at its first CR or LF: "a\r\nb" gives "a".
 */
#include "browse/album_list_columns.h"

#include "store/field_text.h"

#include <QRegularExpression>

namespace cw {

QString listCellText(Field field, const QVariant& value) {
    QString text = displayText(field, value);
    if (field == Field::Notes) {
        const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        if (end >= 0) {
            text.truncate(end);
        }
    }
    return text;
}

} // namespace cw
