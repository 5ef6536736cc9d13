#include "store/record_search.h"

#include "store/catalogue_schema.h"
#include "store/key_ranges.h"
#include "store/keyset.h"
#include "store/record_sql.h"
#include "store/record_values.h"
#include "store/sqlite_database.h"

#include <atomic>
#include <limits>
#include <vector>

namespace cw {
namespace {

// Several ranges a connection, so the lowest match is found early and one slow range does
// not hold the others up.
constexpr unsigned kRangesPerReader = 4;
constexpr std::size_t kIdle = std::numeric_limits<std::size_t>::max();

std::optional<std::int64_t> scanInOrder(Database& db, const QByteArray& sql, const QByteArray& term,
                                        const std::vector<KeyRange>& ranges) {
    Statement s = db.prepare(sql);
    for (const KeyRange& range : ranges) {
        ResetOnExit use(s);
        s.bindTextUncopied(1, term).bind(2, range.low).bind(3, range.high);
        if (s.step()) {
            return s.columnInt64(0);
        }
    }
    return std::nullopt;
}

struct SideBySide {
    std::optional<std::int64_t> key;
    bool complete = false; // every range before the match (or every range) ran to its end
};

// The ranges are handed out in search order; the match in the earliest range wins, and ranges
// after a match are stopped or never started.
SideBySide scanSideBySide(const SideReaders& readers, const QByteArray& sql, const QByteArray& term,
                          const std::vector<KeyRange>& ranges) {
    const std::size_t count = ranges.size();
    std::vector<std::optional<std::int64_t>> matches(count);
    std::vector<char> finished(count, 0);
    std::vector<std::atomic<std::size_t>> running(readers.size());
    for (auto& r : running) {
        r = kIdle;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> earliest{count};

    readers.run([&](unsigned slot) {
        Database& conn = readers.connection(slot);
        std::optional<Statement> s;
        try {
            s.emplace(conn.prepare(sql));
        } catch (const DbError&) {
            return; // its ranges go to the others
        }
        for (std::size_t i = next++; i < count && i < earliest.load(); i = next++) {
            running[slot] = i;
            try {
                s->bindTextUncopied(1, term).bind(2, ranges[i].low).bind(3, ranges[i].high);
                if (s->step()) {
                    matches[i] = s->columnInt64(0);
                    std::size_t seen = earliest.load();
                    while (i < seen && !earliest.compare_exchange_weak(seen, i)) {
                    }
                    for (unsigned other = 0; other < readers.size(); ++other) {
                        const std::size_t at = running[other].load();
                        if (other != slot && at != kIdle && at > i) {
                            readers.connection(other).interrupt();
                        }
                    }
                }
                finished[i] = 1;
            } catch (const DbError&) {
                // Stopped for a lower match, or failed: either way not finished.
            }
            s->reset();
            running[slot] = kIdle;
        }
    });

    SideBySide out;
    for (std::size_t i = 0; i < count; ++i) {
        if (!finished[i]) {
            return out;
        }
        if (matches[i]) {
            out.key = matches[i];
            break;
        }
    }
    out.complete = true;
    return out;
}

} // namespace

SearchResult searchRecords(Database& db, const Keyset& keys, const SearchRequest& request,
                           const SideReading& reading,
                           const std::function<void(std::int64_t)>& found) {
    SearchResult result;
    const FieldDef& def = fieldDef(request.field);
    // Simple case folding maps one code point to one, so a longer term cannot be equal.
    if (def.type == FieldType::Text && codePointCount(request.term) > def.size) {
        result.readers = 0;
        return result;
    }
    const QByteArray term = request.term.toUtf8();
    const QByteArray sql = findFirstInRangeSql(request.field);
    const SideReaders readers(db, reading.readersFor(keys.size()));
    result.readers = readers.size();
    result.attempts = readers.attempts();
    const unsigned pieces = readers.size() == 1 ? 1 : readers.size() * kRangesPerReader;
    std::vector<KeyRange> ranges = balancedRanges(keys, pieces);
    if (request.after) {
        ranges = roundFrom(std::move(ranges), *request.after);
    }
    bool done = false;
    if (readers.size() > 1) {
        const SideBySide side = scanSideBySide(readers, sql, term, ranges);
        if (side.complete) {
            result.key = side.key;
            done = true;
        } else {
            // A range failed: search again on the catalogue's own connection, in the same
            // state, which reports what is wrong.
            result.readers = 1;
        }
    }
    if (!done) {
        result.key = scanInOrder(db, sql, term, ranges);
    }
    if (result.key && found) {
        found(*result.key);
    }
    return result;
}

} // namespace cw
