#include "store/record_sql.h"

#include "store/catalogue_schema.h"
#include "store/general_collation.h"

namespace cw {
namespace {

QByteArray columnList(std::uint32_t mask) {
    QByteArray out;
    for (int f = 0; f < kFieldCount; ++f) {
        if (mask & (1u << f)) {
            if (!out.isEmpty()) {
                out += ", ";
            }
            out += kFields[size_t(f)].name;
        }
    }
    return out;
}

bool isNamePart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

static_assert(kKeyParameter == kFieldCount, "the key's parameter follows the fields'");

QByteArray selectRowSql() {
    return "SELECT " + columnList((1u << kFieldCount) - 1) + " FROM Alblums WHERE Alblum_ID = ?1";
}

QByteArray insertSql(std::uint32_t mask) {
    if (mask == 0) {
        return "INSERT INTO Alblums DEFAULT VALUES";
    }
    QByteArray values;
    for (int f = 1; f < kFieldCount; ++f) {
        if (mask & (1u << f)) {
            values += (values.isEmpty() ? "?" : ", ?") + QByteArray::number(f);
        }
    }
    return "INSERT INTO Alblums (" + columnList(mask) + ") VALUES (" + values + ")";
}

QByteArray updateSql(std::uint32_t mask) {
    QByteArray sets;
    for (int f = 1; f < kFieldCount; ++f) {
        if (mask & (1u << f)) {
            sets += (sets.isEmpty() ? "" : ", ") + QByteArray(kFields[size_t(f)].name) + " = ?" +
                    QByteArray::number(f);
        }
    }
    return "UPDATE Alblums SET " + sets + " WHERE Alblum_ID = ?" +
           QByteArray::number(kKeyParameter);
}

QByteArray findFirstSql(Field field) {
    return "SELECT Alblum_ID FROM Alblums WHERE " +
           QByteArray(kFields[size_t(fieldIndex(field))].name) + " = ?1 COLLATE " +
           kGeneralCollation + " ORDER BY Alblum_ID LIMIT 1";
}

QByteArray findFirstInRangeSql(Field field) {
    return "SELECT Alblum_ID FROM Alblums WHERE Alblum_ID BETWEEN ?2 AND ?3 AND " +
           QByteArray(kFields[size_t(fieldIndex(field))].name) + " = ?1 COLLATE " +
           kGeneralCollation + " ORDER BY Alblum_ID LIMIT 1";
}

int refusedField(const QString& message, std::uint32_t mask) {
    const qsizetype colon = message.indexOf(QLatin1Char(':'));
    const QString expr = colon >= 0 ? message.mid(colon + 1) : message;
    for (int f = 1; f < kFieldCount; ++f) {
        if (!(mask & (1u << f))) {
            continue;
        }
        const QString name = QString::fromLatin1(kFields[size_t(f)].name);
        for (qsizetype at = expr.indexOf(name); at >= 0; at = expr.indexOf(name, at + 1)) {
            const qsizetype after = at + name.size();
            if ((at == 0 || !isNamePart(expr[at - 1])) &&
                (after >= expr.size() || !isNamePart(expr[after]))) {
                return f;
            }
        }
    }
    return -1;
}

} // namespace cw
