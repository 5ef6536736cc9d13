#include "store/record_search.h"

#include "store/catalogue_schema.h"
#include "store/parallel_find.h"
#include "store/record_sql.h"
#include "store/record_values.h"
#include "store/sqlite_database.h"

namespace cw {

std::optional<std::int64_t> findFirstKey(Database& db, Field field, const QString& term) {
    if (field == Field::AlblumId || fieldIndex(field) < 0 || fieldIndex(field) >= kFieldCount) {
        return std::nullopt;
    }
    const FieldDef& def = kFields.at(size_t(fieldIndex(field)));
    // Simple case folding maps one code point to one, so a longer term cannot be equal.
    if (def.type == FieldType::Text && codePointCount(term) > def.size) {
        return std::nullopt;
    }
    const QByteArray utf8 = term.toUtf8();
    // Each bound on its own: min() and max() together in one SELECT scan the whole table.
    Statement bounds = db.prepare("SELECT (SELECT min(Alblum_ID) FROM Alblums), "
                                  "(SELECT max(Alblum_ID) FROM Alblums)");
    if (bounds.step() && !bounds.isNull(0)) {
        const auto key =
            findFirstKeyInParallel(db, field, utf8, bounds.columnInt64(0), bounds.columnInt64(1));
        bounds.reset();
        if (key) {
            return *key < 0 ? std::nullopt : std::optional<std::int64_t>(*key);
        }
    }
    bounds.reset();
    Statement find = db.prepare(findFirstSql(field).constData());
    find.bind(1, term);
    if (!find.step()) {
        return std::nullopt;
    }
    return find.columnInt64(0);
}

} // namespace cw
