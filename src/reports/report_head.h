#pragma once

#include "reports/report_definition.h"
#include "reports/report_paginator.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace cw {

// The first rows of a report in order, found without sorting the whole catalogue: each of a
// few key ranges keeps only its first rows (read side by side on connections of their own),
// and the first rows of those are the report's. With the size of the last group among them,
// that is all the first page needs, so it shows long before a large report is laid out.
struct ReportHead {
    std::int64_t rowCount = 0;             // every album the report holds
    std::vector<std::int64_t> keys;        // the first rows' keys, in report order
    std::vector<std::int64_t> groupStarts; // where each group among them begins
    std::int64_t lastGroupEnd = 0;         // the row after the last of those groups

    // The groups as far as the head knows them, for laying out its first page.
    class Groups final : public PageGroups {
    public:
        explicit Groups(const ReportHead& head) : head_(head) {}
        std::int64_t count() override;
        std::int64_t start(std::int64_t group) override;
        std::int64_t end(std::int64_t group) override;

    private:
        const ReportHead& head_;
    };
};

// How many key ranges the head reads side by side; fewer on a machine with fewer processors.
inline constexpr unsigned kReportHeadRanges = 4;

// Reads the first `wanted` rows of the report over the catalogue at path, which holds
// rowCount albums. Throws DbError naming the file.
ReportHead readReportHead(const QString& cataloguePath, const ReportDefinition& definition,
                          std::int64_t rowCount, std::int64_t wanted);

} // namespace cw
