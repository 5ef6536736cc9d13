#include "reports/report_head.h"

#include "reports/group_boundary.h"
#include "store/report_sql.h"
#include "store/sqlite_database.h"

#include <QVariant>
#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace cw {
namespace {

// A column's value as SQLite holds it, to be bound again elsewhere with its type.
QVariant columnAsValue(const Statement& s, int column) {
    switch (s.columnType(column)) {
    case ColumnInteger:
        return QVariant(qint64(s.columnInt64(column)));
    case ColumnFloat:
        return QVariant(s.columnDouble(column));
    case ColumnText:
        return QVariant(s.columnText(column));
    case ColumnBlob:
        return QVariant(s.columnBlob(column));
    case ColumnNull:
        break;
    }
    return QVariant();
}

// One key range on a connection of its own; a failure is kept to be thrown on the caller's
// thread, where the connection says what went wrong.
struct Range {
    Database db;
    std::int64_t low = 0;
    std::int64_t high = 0;
    std::vector<std::int64_t> keys;
    QVariant group; // the group counted, a copy of its own for the range's thread
    std::int64_t count = 0;
    std::exception_ptr failure;
};

// Consecutive key ranges that cover every 64-bit key, cut evenly between the lowest and the
// highest key there is (a catalogue hands its keys out one after another). The arithmetic is
// unsigned, so no pair of keys can overflow it.
std::vector<std::pair<std::int64_t, std::int64_t>> cutRanges(std::int64_t lowest,
                                                             std::int64_t highest, unsigned n) {
    const std::uint64_t span = std::uint64_t(highest) - std::uint64_t(lowest);
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    std::int64_t low = std::numeric_limits<std::int64_t>::min();
    for (unsigned i = 1; i < n; ++i) {
        // span * i / n without overflowing 64 bits.
        const auto cut = std::int64_t(std::uint64_t(lowest) + span / n * i + span % n * i / n);
        if (cut > low) {
            out.emplace_back(low, cut - 1);
            low = cut;
        }
    }
    out.emplace_back(low, std::numeric_limits<std::int64_t>::max());
    return out;
}

// Runs task on every range at once, the first on this thread.
template <class Task> void sideBySide(std::vector<Range>& ranges, Task body) {
    auto task = [&body](Range& r) {
        try {
            body(r);
        } catch (...) {
            r.failure = std::current_exception();
        }
    };
    std::vector<std::jthread> workers;
    std::vector<size_t> unstarted;
    for (size_t i = 1; i < ranges.size(); ++i) {
        try {
            workers.emplace_back([&ranges, &task, i] { task(ranges[i]); });
        } catch (const std::system_error&) {
            unstarted.push_back(i);
        }
    }
    task(ranges[0]);
    for (size_t i : unstarted) {
        task(ranges[i]);
    }
}

void throwFirstFailure(const std::vector<Range>& ranges) {
    for (const Range& r : ranges) {
        if (r.failure) {
            std::rethrow_exception(r.failure);
        }
    }
}

} // namespace

std::int64_t ReportHead::Groups::count() {
    const auto known = std::int64_t(head_.groupStarts.size());
    // Past the head there is a group more, unless the last one ends the report.
    return head_.lastGroupEnd < head_.rowCount ? known + 1 : known;
}

std::int64_t ReportHead::Groups::start(std::int64_t group) {
    return group < std::int64_t(head_.groupStarts.size()) ? head_.groupStarts.at(size_t(group))
                                                          : head_.lastGroupEnd;
}

std::int64_t ReportHead::Groups::end(std::int64_t group) {
    const auto known = std::int64_t(head_.groupStarts.size());
    if (group + 1 < known) {
        return head_.groupStarts.at(size_t(group + 1));
    }
    // The group beyond the head: a page that reaches it has room for none of its rows.
    return group + 1 == known ? head_.lastGroupEnd : head_.rowCount;
}

ReportHead readReportHead(const QString& cataloguePath, const ReportDefinition& definition,
                          std::int64_t rowCount, std::int64_t wanted) {
    ReportHead head;
    head.rowCount = rowCount;
    Database first = report_sql::openConnection(cataloguePath);
    const std::optional<std::int64_t> lowest = report_sql::lowestKey(first);
    const std::optional<std::int64_t> highest = report_sql::highestKey(first);
    if (!lowest || !highest || rowCount == 0) {
        return head;
    }
    const unsigned n =
        std::max(1u, std::min(kReportHeadRanges, std::thread::hardware_concurrency()));
    std::vector<Range> ranges;
    for (const auto& [low, high] : cutRanges(*lowest, *highest, n)) {
        ranges.push_back(
            Range{ranges.empty() ? std::move(first) : report_sql::openConnection(cataloguePath),
                  low,
                  high,
                  {},
                  QVariant(),
                  0,
                  nullptr});
        // Each range is read once: a page cache would only hold memory.
        ranges.back().db.queryInt("PRAGMA cache_size = -64");
    }

    // Each range's own first rows.
    const QByteArray firstRows = report_sql::orderedKeys(orderOf(definition), true, true);
    sideBySide(ranges, [&](Range& r) {
        Statement keys = r.db.prepare(firstRows);
        keys.bind(1, r.low).bind(2, r.high).bind(3, wanted);
        while (keys.step()) {
            r.keys.push_back(keys.columnInt64(0));
        }
    });
    throwFirstFailure(ranges);

    // The first rows of them all, in SQLite's own order.
    std::vector<std::int64_t> candidates;
    for (const Range& r : ranges) {
        candidates.insert(candidates.end(), r.keys.begin(), r.keys.end());
    }
    const Database& db = ranges.front().db;
    Statement among =
        db.prepare(report_sql::orderedKeysAmong(orderOf(definition), int(candidates.size())));
    for (size_t i = 0; i < candidates.size(); ++i) {
        among.bind(int(i + 1), candidates[i]);
    }
    among.bind(int(candidates.size() + 1), wanted);
    const std::optional<Field> group = definition.groupField;
    GroupBoundary boundary(group && report_sql::isTextField(*group));
    QVariant lastGroup;
    while (among.step()) {
        bool startsGroup = head.keys.empty();
        if (group) {
            // The type first: reading the bytes may convert the value.
            const ColumnType type = among.columnType(1);
            const QVariant typed = columnAsValue(among, 1);
            startsGroup = boundary.startsGroup(type, among.columnUtf8(1));
            if (startsGroup) {
                lastGroup = typed;
            }
        }
        if (startsGroup) {
            head.groupStarts.push_back(std::int64_t(head.keys.size()));
        }
        head.keys.push_back(among.columnInt64(0));
    }
    if (!group || head.groupStarts.empty()) {
        head.lastGroupEnd = rowCount;
        return head;
    }

    // The size of the last group, which may run on far past the head.
    const QByteArray inGroup = report_sql::countInGroup(orderOf(definition));
    for (Range& r : ranges) {
        r.group = lastGroup;
    }
    sideBySide(ranges, [&](Range& r) {
        Statement count = r.db.prepare(inGroup);
        count.bindValue(1, r.group).bind(2, r.low).bind(3, r.high);
        if (count.step()) {
            r.count = count.columnInt64(0);
        }
    });
    throwFirstFailure(ranges);
    std::int64_t size = 0;
    for (const Range& r : ranges) {
        size += r.count;
    }
    const std::int64_t lastStart = head.groupStarts.back();
    const std::int64_t seen = std::int64_t(head.keys.size()) - lastStart;
    head.lastGroupEnd = std::min(rowCount, lastStart + std::max(size, seen));
    return head;
}

} // namespace cw
