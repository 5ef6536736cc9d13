#pragma once

#include "store/catalogue_schema.h"
#include "store/sqlite_database.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The queries a report runs, made from its order. Field names come from the schema's own
// table, never from a definition file's text; values are always bound. The reports hold no
// SQL on the table of their own: what they read of it is asked here.
namespace cw::report_sql {

// What the queries need of a report: the fields it sorts by, then the field it groups by.
struct ReportOrder {
    std::vector<Field> sortFields;
    std::optional<Field> groupField;
};

// A shown text is cut to this many characters in the query, so a huge value (another tool's
// megabyte of text) costs a report no more than a box can show; a cut text ends in "…".
inline constexpr int kShownTextLimit = 1000;

bool isTextField(Field f);

// The keys in report order, with the group's value second when the report has groups:
// ranged binds ?1 and ?2 as the lowest and highest key; limited binds ?3 as the row limit.
QByteArray orderedKeys(const ReportOrder& order, bool ranged, bool limited);
// The keys, the sort values and the group's value copied into a temporary table of the
// connection's own, and the keys in report order read from that copy: a long sort then holds
// no lock on the catalogue.
QByteArray copyKeys(const ReportOrder& order);
QByteArray orderedCopiedKeys(const ReportOrder& order);
// The same for the rows whose keys are bound as ?1 .. ?count, at most ?(count + 1) of them.
QByteArray orderedKeysAmong(const ReportOrder& order, int count);
// The rows of one group between two keys: ?1 the group's value, ?2 and ?3 the keys.
QByteArray countInGroup(const ReportOrder& order);

// These fields of the row whose key is ?1, long texts cut.
QByteArray shownByKey(const std::vector<Field>& fields);

// The albums in the catalogue now.
std::int64_t countAlbums(const Database& db);
// The lowest and the highest key there is; none in an empty catalogue.
std::optional<std::int64_t> lowestKey(const Database& db);
std::optional<std::int64_t> highestKey(const Database& db);

// A connection of a report's own for reading, with the report's order; throws DbError naming
// the file, also for a database that is not a catalogue.
Database openConnection(const QString& cataloguePath);

} // namespace cw::report_sql
