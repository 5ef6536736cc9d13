#pragma once

#include "statistics/chart_panel.h"
#include "store/collection_statistics.h"

#include <vector>

namespace cw {

// The rows each panel shows for a count, in the user's locale.
std::vector<ChartRow> totalsRows(const CollectionStatistics& s);
std::vector<ChartRow> groupRows(const TextGroups& groups, Field field);
std::vector<ChartRow> decadeRows(const CollectionStatistics& s);
// The ten years of the decade beginning at decade, those without albums too.
std::vector<ChartRow> yearRows(const CollectionStatistics& s, int decade);
// The collection's size month by month (albums without a date before the first month).
std::vector<ChartRow> growthRows(const CollectionStatistics& s);
std::vector<ChartRow> boughtPerYearRows(const CollectionStatistics& s);
std::vector<ChartRow> valueByMediaRows(const CollectionStatistics& s);
// The decades that hold albums, ascending.
std::vector<int> decadesOf(const CollectionStatistics& s);

inline const QString kNoneLabel = QStringLiteral("(none)");

} // namespace cw
