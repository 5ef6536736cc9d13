#pragma once

#include "store/catalogue_schema.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace cw {

class Database;

// The albums a bar or a row of the statistics stands for: one value of a text field (compared
// as Find compares it), no value in it, or a range of Year Recorded (years) or Date Purchased
// (QDate Julian day numbers), both ends included. Missing on a number or date field: NULL, or
// what another tool stored that is no year (a whole number of 16 bits) or no date.
struct AlbumSelection {
    enum class Kind { Text, Missing, Range };
    Field field = Field::Artist;
    Kind kind = Kind::Text;
    QString text;
    std::int64_t low = 0;
    std::int64_t high = 0;

    static AlbumSelection equalTo(Field f, QString t) {
        return {f, Kind::Text, std::move(t), 0, 0};
    }
    static AlbumSelection missing(Field f) { return {f, Kind::Missing, {}, 0, 0}; }
    static AlbumSelection between(Field f, std::int64_t lo, std::int64_t hi) {
        return {f, Kind::Range, {}, lo, hi};
    }
    bool operator==(const AlbumSelection&) const = default;
};

// The SQL condition on one row for the selection, its values bound from ?1 (and ?2) on.
QByteArray selectionCondition(const AlbumSelection& which);

// The first album in stored order that the selection holds in db's file. hint, an album the
// selection held when it was counted, is taken when it still belongs: that costs one row;
// otherwise the table is searched in order. None when no album belongs.
std::optional<std::int64_t> firstAlbumIn(Database& db, const AlbumSelection& which,
                                         std::optional<std::int64_t> hint = {});

} // namespace cw
