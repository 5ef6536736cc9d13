/*
 * Reads which albums pass a filter, or the first few of them in a column's order, by splitting the
 * key space into ranges and running one prepared query over each range on several connections.
 * Both reads go through overRanges, which hands the ranges out, notes failures and repeats a
 * failed range on the caller's connection. ListCancel ties the threads together: its flag ends the
 * loops and its interrupt ends a running statement. compareListValues puts values from different
 * ranges into one order in C++, so it must agree with the order the SQL sorts by, or the joined
 * result would be wrong.
 */
#include "store/album_list_reads.h"

#include "store/general_collation.h"
#include "store/key_ranges.h"
#include "store/sqlite_database.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <string>

namespace cw {
namespace {

// Many small ranges a connection, so the lowest keys' matches come first and soon.
constexpr unsigned kRangesPerReader = 8;
constexpr int kRowsPerLook = 256;

// An empty keyset gives one range over every 64-bit key, so the query still runs and meets
// whatever rows exist. Otherwise 4 readers ask for 4 * 8 = 32 ranges, while a single reader asks
// for one.
std::vector<KeyRange> rangesFor(const Keyset& keys, unsigned readers) {
    if (keys.empty()) {
        return {KeyRange{std::numeric_limits<std::int64_t>::min(),
                         std::numeric_limits<std::int64_t>::max()}};
    }
    return balancedRanges(keys, readers == 1 ? 1 : readers * kRangesPerReader);
}

// Ranks a type before its value is looked at: null 0, both number types 1, text 2, blob 3.
// Integers and floats share a rank so that 2 and 2.5 compare as numbers.
int classOf(int type) {
    switch (type) {
    case ColumnNull:
        return 0;
    case ColumnInteger:
    case ColumnFloat:
        return 1;
    case ColumnText:
        return 2;
    default:
        return 3;
    }
}

void readValue(const Statement& s, int column, ListSortValue& out) {
    out.type = s.columnType(column);
    switch (out.type) {
    case ColumnInteger:
        out.integer = s.columnInt64(column);
        break;
    case ColumnFloat:
        out.real = s.columnDouble(column);
        break;
    case ColumnText: {
        const QByteArrayView v = s.columnUtf8(column);
        // The bytes are copied because SQLite's text pointer does not outlast the next step of the
        // statement.
        out.bytes.assign(v.data(), std::size_t(v.size()));
        break;
    }
    case ColumnBlob: {
        const QByteArray b = s.columnBlob(column);
        out.bytes.assign(b.constData(), std::size_t(b.size()));
        break;
    }
    default:
        break;
    }
}

struct Ranked {
    ListSortValue value;
    std::int64_t key = 0;
};

// Runs task(slot, range) over the ranges, handed out lowest first, on every reader; a range
// whose read failed (not for a cancel) is read again alone on db afterwards, which throws the
// engine's reason.
void overRanges(Database& db, const SideReaders& readers, const std::vector<KeyRange>& ranges,
                ListCancel& cancel, const std::function<void(Database&, std::size_t)>& task) {
    std::atomic<std::size_t> next{0};
    // One char a range rather than vector<bool>, whose packed bits would make readers marking
    // neighbouring ranges write to the same memory.
    std::vector<char> failed(ranges.size(), 0);
    readers.run([&](unsigned slot) {
        Database& conn = readers.connection(slot);
        const ListCancel::Attached attached(cancel, conn);
        // The atomic counter gives each index to one reader, and a reader that finishes early
        // simply takes the next.
        for (std::size_t i = next++; i < ranges.size() && !cancel.cancelled(); i = next++) {
            try {
                task(conn, i);
            } catch (const DbError&) {
                failed[i] = 1;
            } catch (...) {
                failed[i] = 1;
            }
        }
    });
    // A range can therefore run twice, so a task must hand over its results at its end and not row
    // by row. If the second read fails too, its DbError reaches the caller unless the read was
    // cancelled meanwhile.
    for (std::size_t i = 0; i < ranges.size() && !cancel.cancelled(); ++i) {
        if (failed[i]) {
            try {
                task(db, i);
            } catch (const DbError&) {
                if (!cancel.cancelled()) {
                    throw;
                }
            }
        }
    }
}

} // namespace

// The flag is set before the lock is taken. A connection attached before the loop is interrupted
// here, and one attached after it finds the flag set and interrupts itself, so none slips between.
void ListCancel::cancel() noexcept {
    stop_ = true;
    const std::lock_guard lock(mutex_);
    for (const Database* db : live_) {
        db->interrupt();
    }
}

ListCancel::Attached::Attached(ListCancel& cancel, const Database& db) : cancel_(cancel), db_(db) {
    const std::lock_guard lock(cancel_.mutex_);
    cancel_.live_.push_back(&db_);
    if (cancel_.stop_) {
        db_.interrupt();
    }
}

// Taking the same mutex as cancel() keeps the connection from being interrupted through this entry
// once the destructor has finished.
ListCancel::Attached::~Attached() {
    const std::lock_guard lock(cancel_.mutex_);
    std::erase(cancel_.live_, &db_);
}

int compareListValues(int typeA, std::int64_t integerA, double realA, const char* bytesA,
                      std::size_t lengthA, int typeB, std::int64_t integerB, double realB,
                      const char* bytesB, std::size_t lengthB) noexcept {
    const int ca = classOf(typeA);
    const int cb = classOf(typeB);
    if (ca != cb) {
        return ca < cb ? -1 : 1;
    }
    switch (ca) {
    case 1: {
        if (typeA == ColumnInteger && typeB == ColumnInteger) {
            // Two integers are compared exactly: as doubles, 9007199254740993 and 9007199254740992
            // would come out equal.
            return integerA < integerB ? -1 : (integerA > integerB ? 1 : 0);
        }
        const double x = typeA == ColumnInteger ? double(integerA) : realA;
        const double y = typeB == ColumnInteger ? double(integerB) : realB;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2:
        return compareGeneralText(bytesA, int(lengthA), bytesB, int(lengthB));
    case 3: {
        // Only the sign of the result has meaning, as memcmp may return any non-zero number. When
        // the shared bytes match, the shorter blob comes first: 01 02 before 01 02 00.
        const int c = std::memcmp(bytesA, bytesB, std::min(lengthA, lengthB));
        if (c != 0) {
            return c;
        }
        return lengthA < lengthB ? -1 : (lengthA > lengthB ? 1 : 0);
    }
    default:
        return 0;
    }
}

int compareListValues(const ListSortValue& a, const ListSortValue& b) noexcept {
    return compareListValues(a.type, a.integer, a.real, a.bytes.data(), a.bytes.size(), b.type,
                             b.integer, b.real, b.bytes.data(), b.bytes.size());
}

void readListMatches(Database& db, const Keyset& keys, const ListFilter& filter,
                     const SideReading& reading, ListCancel& cancel,
                     const std::function<void(std::size_t)>& planned,
                     const std::function<void(std::size_t, Keyset&&)>& rangeDone,
                     std::atomic<std::int64_t>& found) {
    const SideReaders readers(db, reading.readersFor(keys.size()));
    const std::vector<KeyRange> ranges = rangesFor(keys, readers.size());
    planned(ranges.size());
    const QByteArray sql = listMatchesInRangeSql(filter);
    overRanges(db, readers, ranges, cancel, [&](Database& conn, std::size_t i) {
        Statement s = conn.prepare(sql);
        bindListFilter(s, filter);
        s.bind(2, ranges[i].low).bind(3, ranges[i].high);
        Keyset matches;
        std::int64_t met = 0;
        while (s.step()) {
            const std::int64_t key = s.columnInt64(0);
            // Relies on keys arriving in ascending order. Keys 5, 6, 7, 10 append 5, extend that
            // run twice, then append 10 as a new run.
            if (!matches.empty() && key == matches.back() + 1) {
                matches.extendLastRun();
            } else {
                matches.append(key);
            }
            // Counted when the range ends, so a range read again after a failure counts once.
            if (++met % kRowsPerLook == 0 && cancel.cancelled()) {
                return;
            }
        }
        found += met;
        matches.shrinkToFit();
        // A cancelled range has returned before this point, so a partial set of matches is never
        // handed over.
        rangeDone(i, std::move(matches));
    });
}

std::vector<std::int64_t> readListTop(Database& db, const Keyset& keys, const ListFilter& filter,
                                      Field column, bool descending, int count,
                                      const SideReading& reading, ListCancel& cancel) {
    const SideReaders readers(db, reading.readersFor(keys.size()));
    // One range a reader: each sorts its share once.
    const std::vector<KeyRange> ranges =
        keys.empty() ? rangesFor(keys, 1) : balancedRanges(keys, readers.size());
    const QByteArray sql = listOrderInRangeSql(filter, column, descending, true);
    std::vector<std::vector<Ranked>> tops(ranges.size());
    overRanges(db, readers, ranges, cancel, [&](Database& conn, std::size_t i) {
        Statement s = conn.prepare(sql);
        bindListFilter(s, filter);
        // Each range is asked for count rows of its own, since the whole answer may lie in one
        // range.
        s.bind(2, ranges[i].low).bind(3, ranges[i].high).bind(6, std::int64_t(count));
        std::vector<Ranked> top;
        while (s.step()) {
            Ranked r;
            readValue(s, 0, r.value);
            r.key = s.columnInt64(1);
            top.push_back(std::move(r));
        }
        // Each task writes its own element, so no lock is needed, and a range that failed midway
        // leaves nothing behind for its second read to duplicate.
        tops[i] = std::move(top);
    });
    std::vector<Ranked> all;
    for (auto& t : tops) {
        std::move(t.begin(), t.end(), std::back_inserter(all));
    }
    // Equal values are ordered by key, and descending reverses both. With values 7, 7, 9 at keys
    // 1, 2, 3 the ascending order is 1, 2, 3 and the descending one 3, 2, 1.
    const auto before = [descending](const Ranked& a, const Ranked& b) {
        int c = compareListValues(a.value, b.value);
        if (c == 0) {
            c = a.key < b.key ? -1 : (a.key > b.key ? 1 : 0);
        }
        return descending ? c > 0 : c < 0;
    };
    std::sort(all.begin(), all.end(), before);
    std::vector<std::int64_t> out;
    // Gives fewer than count keys when fewer were read. After a cancel the list may lack whole
    // ranges, so a caller must check the cancel before using it.
    for (std::size_t i = 0; i < all.size() && int(i) < count; ++i) {
        out.push_back(all[i].key);
    }
    return out;
}

} // namespace cw
