#pragma once

#include "reports/report_definition.h"
#include "reports/report_paginator.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace cw {

class ReportSource;

// One line of a page's body, as drawn.
struct ReportLine {
    using Kind = PageBlock::Kind;
    Kind kind = Kind::Row;
    QString text;           // every kind but Row
    QString rightText;      // GroupHeader: its right part
    QStringList cells;      // Row: one text per column
    bool continued = false; // GroupHeader: the group began on an earlier page
};

struct PageContent {
    int page = -1; // 0-based
    QString headerLeft;
    QString headerRight;
    QString footer;
    QStringList columnHeaders;
    std::vector<ReportLine> lines;
};

// The keys of rows in report order, as far as a page needs them.
class PageKeys {
public:
    virtual ~PageKeys() = default;
    virtual std::vector<std::int64_t> keys(std::int64_t first, std::int64_t count) = 0;
};

// What every page of one report shares.
struct PageContext {
    const ReportDefinition& definition;
    const Paginator& paginator;
    QDate runDate;
    std::int64_t rowCount = 0;
    std::optional<int> pageTotal; // unknown while the report is still being laid out
};

// What the page that begins at start shows, its rows read through source. Throws DbError.
PageContent buildPageContent(const PageContext& context, int page, const PageStart& start,
                             PageGroups& groups, PageKeys& keys, ReportSource& source);

} // namespace cw
