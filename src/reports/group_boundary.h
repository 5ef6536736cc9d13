#pragma once

#include "store/sqlite_database.h"

#include <QByteArrayView>
#include <string>

namespace cw {

// Tells, as a report's group values come in report order, where a new group begins: a text
// field groups by the report order (case folded), any other by type and exact bytes. The
// first value always begins one.
class GroupBoundary {
public:
    explicit GroupBoundary(bool foldText) : foldText_(foldText) {}

    bool startsGroup(ColumnType type, QByteArrayView value);

private:
    bool foldText_;
    bool first_ = true;
    std::string previous_; // bytes, reused from value to value
    ColumnType previousType_ = ColumnNull;
};

} // namespace cw
