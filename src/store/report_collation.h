#pragma once

#include <QByteArrayView>

namespace cw {

class Database;

// The order of text in reports, registered on a report's connection as CW_REPORT_ORDER. Two
// levels: first by letters alone (simple Unicode case folding, accents set aside), so
// "Émilie" sorts among the E's and "ABBA", "abba" sort together; then, where the letters tie,
// by the folded characters, so accents count: "BJÖRK" and "björk" are equal and group
// together, "Bjork" comes just before them and is a group of its own. Unlike SQLite's NOCASE
// it folds every letter, not ASCII only. ASCII takes a fast path.
inline constexpr char kReportCollation[] = "CW_REPORT_ORDER";

// <0, 0, >0 as a sorts before, with or after b. Bytes that are not UTF-8 compare as themselves,
// after every character. A total order on any bytes (antisymmetric and transitive), as
// SQLite's sorting and grouping need.
int compareReportText(QByteArrayView a, QByteArrayView b);

// Registers the collation on the connection; throws DbError when SQLite refuses.
void registerReportCollation(Database& db);

} // namespace cw
