#pragma once

#include "reports/report_definition.h"
#include "store/sqlite_database.h"

#include <QByteArray>
#include <QString>
#include <vector>

// The queries a report runs, made from its definition. Field names come from the schema's own
// table, never from the definition file's text; values are always bound.
namespace cw::report_sql {

// A shown text is cut to this many characters in the query, so a huge value (another tool's
// megabyte of text) costs a report no more than a box can show; a cut text ends in "…".
inline constexpr int kShownTextLimit = 1000;

bool isTextField(Field f);

// "ORDER BY ..." of the report: its sort fields, then the key, so the order is total.
QString orderBy(const ReportDefinition& definition);

// The keys in report order, with the group's value second when the report has groups:
// ranged binds ?1 and ?2 as the lowest and highest key; limited binds ?3 as the row limit.
QByteArray orderedKeys(const ReportDefinition& definition, bool ranged, bool limited);
// The keys, the sort values and the group's value copied into a temporary table of the
// connection's own, and the keys in report order read from that copy: a long sort then holds
// no lock on the catalogue.
QByteArray copyKeys(const ReportDefinition& definition);
QByteArray orderedCopiedKeys(const ReportDefinition& definition);
// The same for the rows whose keys are bound as ?1 .. ?count, at most ?(count + 1) of them.
QByteArray orderedKeysAmong(const ReportDefinition& definition, int count);
// The rows of one group between two keys: ?1 the group's value, ?2 and ?3 the keys.
QByteArray countInGroup(const ReportDefinition& definition);

// The fields a page shows: the columns and the group's field, in the table's order.
std::vector<Field> fieldsShown(const ReportDefinition& definition);
// Those fields of the row whose key is ?1, long texts cut.
QByteArray shownByKey(const std::vector<Field>& fields);

// A connection of a report's own for reading, with the report's order; throws DbError naming
// the file, also for a database that is not a catalogue.
Database openConnection(const QString& cataloguePath);

} // namespace cw::report_sql
