#include "record_search.h"

#include "catalogue_schema.h"
#include "record_values.h"
#include "sqlite_database.h"

#include <QByteArray>

namespace cw {

std::optional<std::int64_t> findFirstKey(const Database& db, int field, const QString& term) {
    if (field <= FieldAlblumId || field >= FieldCount) {
        return std::nullopt;
    }
    const FieldDef& def = kFields.at(size_t(field));
    if (def.type == FieldType::Text && codePointCount(term) > def.size) {
        return std::nullopt;
    }
    // The column name comes from the schema's own table, never from the user.
    const QByteArray sql = QByteArray("SELECT Alblum_ID FROM Alblums WHERE ") + def.name +
                           " = ?1 COLLATE CW_GENERAL ORDER BY Alblum_ID LIMIT 1";
    Statement find = db.prepare(sql.constData());
    find.bind(1, term);
    if (!find.step()) {
        return std::nullopt;
    }
    return find.columnInt64(0);
}

} // namespace cw
