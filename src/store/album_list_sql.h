#pragma once

#include "store/catalogue_schema.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace cw {

class Statement;

// Which albums the album list shows. Contains and Whole look at Artist, Title and Label under
// the general text order (the term a plain text, never a pattern); Column holds one field to
// an exact value (text under the general order; a null low: no value) or, with high set, to a
// range low..high, both ends included (a year of Date Purchased as "1994-01-01" ..
// "1994-12-31").
struct ListFilter {
    enum class Kind { All, Contains, Whole, Column };
    Kind kind = Kind::All;
    QString term;
    Field field = Field::Artist;
    QVariant low;
    QVariant high;

    bool isAll() const { return kind == Kind::All; }
    bool operator==(const ListFilter&) const = default;
};

// The SQL of the album list. Parameters: ?1 the term, ?2 and ?3 a key range (both ends
// included), ?4 and ?5 a column filter's bounds, ?6 a row limit. Column names come only from
// the schema's field table; every value is bound.

// Every field of the rows whose keys lie in ?2..?3, in key order, in selectRowSql's columns.
QByteArray listRowsInRangeSql();
// The keys in ?2..?3 that pass filter, in key order.
QByteArray listMatchesInRangeSql(const ListFilter& filter);
// The keys in ?2..?3 that pass filter, and the value of column, in the catalogue's general
// order of column then key (each reversed when descending); with limited, the first ?6.
QByteArray listOrderInRangeSql(const ListFilter& filter, Field column, bool descending,
                               bool limited);
// The same keys and values, in no order: what the order is made of.
QByteArray listOrderContentInRangeSql(const ListFilter& filter, Field column);
// Binds the term and the bounds that filter's SQL uses.
void bindListFilter(Statement& statement, const ListFilter& filter);

} // namespace cw
