/*
 * Decides group starts by comparing each value with the one remembered from the call before.
 */
#include "reports/group_boundary.h"

#include "store/report_collation.h"

namespace cw {

bool GroupBoundary::startsGroup(ColumnType type, QByteArrayView value) {
    const QByteArrayView previous(previous_.data(), qsizetype(previous_.size()));
    // Type counts only without folding: there an integer and a text with equal bytes are separate
    // groups.
    const bool starts = first_ || (foldText_ ? compareReportText(value, previous) != 0
                                             : type != previousType_ || value != previous);
    first_ = false;
    previous_.assign(value.data(), size_t(value.size()));
    previousType_ = type;
    return starts;
}

} // namespace cw
