/*
 * Writes the SQL text of the album list's queries and binds the values of their filter. The
 * queries that take a filter append condition() to a key range on ?2..?3, so one parameter
 * numbering serves them all. bindListFilter must get the filter the SQL was built from, because
 * its kind and bounds decide which parameters exist; the key range and the limit are left to the
 * caller.
 */
#include "store/album_list_sql.h"

#include "store/album_selection.h"
#include "store/general_collation.h"
#include "store/record_sql.h"
#include "store/sqlite_database.h"

namespace cw {
namespace {

QByteArray name(Field f) {
    return QByteArray(fieldDef(f).name);
}

constexpr Field kSearchedFields[] = {Field::Artist, Field::Title, Field::Label};

bool isRangeField(Field f) {
    return f == Field::YearRecorded || f == Field::DatePurchased;
}

// A column filter as a selection: no value, one value (a one-year range of a number or date
// field), or a range.
AlbumSelection columnSelection(const ListFilter& filter) {
    AlbumSelection which;
    which.field = filter.field;
    // Tested first, so a null low means no value whatever high holds. Only field and kind are set,
    // as selectionCondition reads nothing else; the values stay in the filter for bindListFilter.
    if (filter.low.isNull()) {
        which.kind = AlbumSelection::Kind::Missing;
    } else if (filter.high.isValid() || isRangeField(filter.field)) {
        which.kind = AlbumSelection::Kind::Range;
    }
    return which;
}

QByteArray condition(const ListFilter& filter) {
    QByteArray out;
    switch (filter.kind) {
    case ListFilter::Kind::All:
        return {};
    case ListFilter::Kind::Contains:
        for (const Field f : kSearchedFields) {
            out += (out.isEmpty() ? "" : " OR ") + QByteArray(kGeneralContains) + "(" + name(f) +
                   ", ?1)";
        }
        break;
    case ListFilter::Kind::Whole:
        for (const Field f : kSearchedFields) {
            out += (out.isEmpty() ? "" : " OR ") + name(f) + " = ?1 COLLATE " + kGeneralCollation;
        }
        break;
    case ListFilter::Kind::Column:
        // The albums a statistics bar stands for, with its meaning of "none" and of a range.
        out = selectionCondition(columnSelection(filter));
        // selectionCondition numbers from ?1, but here ?1 is the term and ?2 starts the key range,
        // so "BETWEEN ?1 AND ?2" becomes "BETWEEN ?4 AND ?5".
        out.replace("?1", "?4");
        out.replace("?2", "?5");
        break;
    }
    // AND binds tighter than OR: without the parentheses a match on Title would pass with a key
    // outside ?2..?3.
    return " AND (" + out + ")";
}

} // namespace

QByteArray listRowsInRangeSql() {
    QByteArray sql = selectRowSql();
    // This matches selectRowSql's WHERE clause letter for letter; if the wording there changes,
    // nothing is replaced and no error tells of it.
    sql.replace("WHERE Alblum_ID = ?1", "WHERE Alblum_ID BETWEEN ?2 AND ?3 ORDER BY Alblum_ID");
    return sql;
}

QByteArray listMatchesInRangeSql(const ListFilter& filter) {
    return "SELECT Alblum_ID FROM Alblums WHERE Alblum_ID BETWEEN ?2 AND ?3" + condition(filter) +
           " ORDER BY Alblum_ID";
}

QByteArray listOrderInRangeSql(const ListFilter& filter, Field column, bool descending,
                               bool limited) {
    const QByteArray direction = descending ? " DESC" : "";
    // The key settles ties and takes the same direction, so descending is the exact reverse of
    // ascending.
    return "SELECT " + name(column) + ", Alblum_ID FROM Alblums WHERE Alblum_ID BETWEEN ?2 AND ?3" +
           condition(filter) + " ORDER BY " + name(column) + " COLLATE " + kGeneralCollation +
           direction + ", Alblum_ID" + direction + (limited ? " LIMIT ?6" : "");
}

QByteArray listOrderContentInRangeSql(const ListFilter& filter, Field column) {
    return "SELECT " + name(column) + ", Alblum_ID FROM Alblums WHERE Alblum_ID BETWEEN ?2 AND ?3" +
           condition(filter);
}

void bindListFilter(Statement& statement, const ListFilter& filter) {
    switch (filter.kind) {
    case ListFilter::Kind::All:
        break;
    case ListFilter::Kind::Contains:
    case ListFilter::Kind::Whole:
        statement.bind(1, filter.term);
        break;
    case ListFilter::Kind::Column:
        // The condition for a null low has no parameters, so nothing is bound.
        if (!filter.low.isNull()) {
            statement.bindValue(4, filter.low);
            if (filter.high.isValid()) {
                statement.bindValue(5, filter.high);
            } else if (isRangeField(filter.field)) {
                // One year, say 1994, is asked for as BETWEEN 1994 AND 1994.
                statement.bindValue(5, filter.low);
            }
        }
        break;
    }
}

} // namespace cw
