/*
 * Turns a selection into an SQL condition and finds an album that meets it. selectionCondition and
 * bindSelection must agree on the parameters for each kind: one for a text, two for a range, none
 * for a missing value.
 */
#include "store/album_selection.h"

#include "store/general_collation.h" // the collation every catalogue connection has
#include "store/sqlite_database.h"
#include "store/statistics_tally.h"

namespace cw {
namespace {

// A date the catalogue holds: text that is its own normalised date, as its CHECK asks.
constexpr char kIsDate[] = "(typeof(DatePurchased) = 'text' AND "
                           "date(DatePurchased, '+0 days') IS DatePurchased)";

void bindSelection(Statement& s, const AlbumSelection& which) {
    if (which.kind == AlbumSelection::Kind::Text) {
        s.bind(1, which.text);
    } else if (which.kind == AlbumSelection::Kind::Range) {
        if (which.field == Field::DatePurchased) {
            // The column holds ISO text, whose alphabetical order is date order, so the day
            // numbers are bound as such text.
            s.bindText(1, dayIsoText(which.low)).bindText(2, dayIsoText(which.high));
        } else {
            s.bind(1, which.low).bind(2, which.high);
        }
    }
}

} // namespace

QByteArray selectionCondition(const AlbumSelection& which) {
    const QByteArray column = fieldDef(which.field).name;
    switch (which.field) {
    case Field::YearRecorded:
        // For a NULL year typeof gives 'null', so the AND is false rather than NULL and NOT makes
        // it true: the row counts as missing.
        return which.kind == AlbumSelection::Kind::Range
                   ? "(typeof(YearRecorded) = 'integer' AND YearRecorded BETWEEN ?1 AND ?2)"
                   : "NOT (typeof(YearRecorded) = 'integer' AND "
                     "YearRecorded BETWEEN -32768 AND 32767)";
    case Field::DatePurchased:
        // IS in kIsDate gives false, not NULL, where date() finds no date, so NOT catches those
        // rows too. '2023-02-30' normalises to '2023-03-02', differs from itself and counts as
        // missing.
        return which.kind == AlbumSelection::Kind::Range
                   ? QByteArray(kIsDate) + " AND DatePurchased BETWEEN ?1 AND ?2"
                   : "NOT " + QByteArray(kIsDate);
    default:
        break;
    }
    if (which.kind == AlbumSelection::Kind::Missing) {
        return "(" + column + " IS NULL OR " + column + " = '')";
    }
    return column + " = ?1 COLLATE " + kGeneralCollation;
}

std::optional<std::int64_t> firstAlbumIn(Database& db, const AlbumSelection& which,
                                         std::optional<std::int64_t> hint) {
    const QByteArray condition = selectionCondition(which);
    // The hint's key is bound at ?9, clear of the selection's ?1 and ?2.
    if (hint) {
        Statement s =
            db.prepare("SELECT 1 FROM Alblums WHERE Alblum_ID = ?9 AND (" + condition + ")");
        bindSelection(s, which);
        s.bind(9, *hint);
        if (s.step()) {
            return hint;
        }
    }
    Statement s = db.prepare("SELECT Alblum_ID FROM Alblums WHERE " + condition +
                             " ORDER BY Alblum_ID LIMIT 1");
    bindSelection(s, which);
    if (s.step()) {
        return s.columnInt64(0);
    }
    return std::nullopt;
}

} // namespace cw
