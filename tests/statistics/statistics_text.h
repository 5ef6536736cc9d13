#pragma once

#include "store/collection_statistics.h"

#include <QString>

namespace cw::test {

// Every number of a count on one line a statistic, so a whole count compares as text and a
// difference reads at once: "media Vinyl=3@8 ..." is a group of 3 albums whose first key is 8.
QString describe(const CollectionStatistics& s);

} // namespace cw::test
