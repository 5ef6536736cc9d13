#include "main_window/reports/report_head.h"

#include "main_window/reports/report_collation.h"
#include "main_window/reports/report_sql.h"
#include "store/sqlite_database.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <system_error>
#include <thread>

namespace cw {
namespace {

constexpr unsigned kMaxRanges = 4;

struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
struct ValueDeleter {
    void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};
using ValuePtr = std::unique_ptr<sqlite3_value, ValueDeleter>;

StatementPtr prepare(const Database& db, const QByteArray& sql) {
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v2(db.handle(), sql.constData(), int(sql.size()), &s, nullptr);
    StatementPtr out(s);
    if (rc != SQLITE_OK) {
        db.fail(rc, QStringLiteral("Cannot read"));
    }
    return out;
}

// One key range on a connection of its own; a failure is kept to be thrown on the caller's
// thread, where the connection says what went wrong.
struct Range {
    Database db;
    std::int64_t low = 0;
    std::int64_t high = 0;
    std::vector<std::int64_t> keys;
    ValuePtr group; // the group counted, a copy of its own for the range's thread
    std::int64_t count = 0;
    int rc = SQLITE_OK;
};

std::optional<std::int64_t> endKey(const Database& db, const char* sql) {
    const StatementPtr s = prepare(db, sql);
    const int rc = sqlite3_step(s.get());
    if (rc == SQLITE_ROW) {
        return sqlite3_column_int64(s.get(), 0);
    }
    if (rc != SQLITE_DONE) {
        db.fail(rc, QStringLiteral("Cannot read"));
    }
    return std::nullopt;
}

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
template <class Task> void sideBySide(std::vector<Range>& ranges, Task task) {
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
        if (r.rc != SQLITE_OK && r.rc != SQLITE_DONE) {
            r.db.fail(r.rc, QStringLiteral("Cannot read"));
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
    const std::optional<std::int64_t> lowest =
        endKey(first, "SELECT Alblum_ID FROM Alblums ORDER BY Alblum_ID LIMIT 1");
    const std::optional<std::int64_t> highest =
        endKey(first, "SELECT Alblum_ID FROM Alblums ORDER BY Alblum_ID DESC LIMIT 1");
    if (!lowest || !highest || rowCount == 0) {
        return head;
    }
    const unsigned n = std::max(1u, std::min(kMaxRanges, std::thread::hardware_concurrency()));
    std::vector<Range> ranges;
    for (const auto& [low, high] : cutRanges(*lowest, *highest, n)) {
        ranges.push_back(
            Range{ranges.empty() ? std::move(first) : report_sql::openConnection(cataloguePath),
                  low,
                  high,
                  {},
                  nullptr,
                  0,
                  SQLITE_OK});
        // Each range is read once: a page cache would only hold memory.
        ranges.back().db.queryInt("PRAGMA cache_size = -64");
    }

    // Each range's own first rows.
    const QByteArray firstRows = report_sql::orderedKeys(definition, true, true);
    sideBySide(ranges, [&](Range& r) {
        sqlite3_stmt* s = nullptr;
        r.rc = sqlite3_prepare_v2(r.db.handle(), firstRows.constData(), int(firstRows.size()), &s,
                                  nullptr);
        const StatementPtr keys(s);
        if (r.rc != SQLITE_OK) {
            return;
        }
        sqlite3_bind_int64(s, 1, r.low);
        sqlite3_bind_int64(s, 2, r.high);
        sqlite3_bind_int64(s, 3, wanted);
        while ((r.rc = sqlite3_step(s)) == SQLITE_ROW) {
            r.keys.push_back(sqlite3_column_int64(s, 0));
        }
    });
    throwFirstFailure(ranges);

    // The first rows of them all, in SQLite's own order.
    std::vector<std::int64_t> candidates;
    for (const Range& r : ranges) {
        candidates.insert(candidates.end(), r.keys.begin(), r.keys.end());
    }
    const Database& db = ranges.front().db;
    const StatementPtr among =
        prepare(db, report_sql::orderedKeysAmong(definition, int(candidates.size())));
    for (size_t i = 0; i < candidates.size(); ++i) {
        sqlite3_bind_int64(among.get(), int(i + 1), candidates[i]);
    }
    sqlite3_bind_int64(among.get(), int(candidates.size() + 1), wanted);
    const std::optional<Field> group = definition.groupField;
    const bool foldGroup = group && report_sql::isTextField(*group);
    ValuePtr lastGroup;
    std::string previous; // bytes, reused from row to row
    int previousType = SQLITE_NULL;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(among.get())) == SQLITE_ROW) {
        bool startsGroup = head.keys.empty();
        if (group) {
            const int type = sqlite3_column_type(among.get(), 1);
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(among.get(), 1));
            const QByteArrayView value(bytes, sqlite3_column_bytes(among.get(), 1));
            if (!startsGroup) {
                startsGroup =
                    foldGroup
                        ? compareReportText(value, QByteArrayView(previous.data(),
                                                                  qsizetype(previous.size()))) != 0
                        : type != previousType ||
                              value != QByteArrayView(previous.data(), qsizetype(previous.size()));
            }
            previous.assign(value.data(), size_t(value.size()));
            previousType = type;
            if (startsGroup) {
                lastGroup.reset(sqlite3_value_dup(sqlite3_column_value(among.get(), 1)));
            }
        }
        if (startsGroup) {
            head.groupStarts.push_back(std::int64_t(head.keys.size()));
        }
        head.keys.push_back(sqlite3_column_int64(among.get(), 0));
    }
    if (rc != SQLITE_DONE) {
        db.fail(rc, QStringLiteral("Cannot read"));
    }
    if (!group || head.groupStarts.empty()) {
        head.lastGroupEnd = rowCount;
        return head;
    }

    // The size of the last group, which may run on far past the head.
    const QByteArray inGroup = report_sql::countInGroup(definition);
    for (Range& r : ranges) {
        r.group.reset(sqlite3_value_dup(lastGroup.get()));
    }
    sideBySide(ranges, [&](Range& r) {
        sqlite3_stmt* s = nullptr;
        r.rc = sqlite3_prepare_v2(r.db.handle(), inGroup.constData(), int(inGroup.size()), &s,
                                  nullptr);
        const StatementPtr count(s);
        if (r.rc != SQLITE_OK) {
            return;
        }
        sqlite3_bind_value(s, 1, r.group.get());
        sqlite3_bind_int64(s, 2, r.low);
        sqlite3_bind_int64(s, 3, r.high);
        r.rc = sqlite3_step(s);
        if (r.rc == SQLITE_ROW) {
            r.count = sqlite3_column_int64(s, 0);
            r.rc = SQLITE_DONE;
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
