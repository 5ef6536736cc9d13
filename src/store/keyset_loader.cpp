#include "store/keyset_loader.h"

#include "store/key_ranges.h"
#include "store/sqlite_database.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace cw {
namespace {

constexpr char kCollector[] = "cw_collect_keys";
constexpr char kRangeSql[] =
    "SELECT cw_collect_keys(?1, Alblum_ID) FROM Alblums WHERE Alblum_ID BETWEEN ?2 AND ?3";
// Each bound on its own: min() and max() together in one SELECT scan the whole table.
constexpr char kShapeSql[] = "SELECT (SELECT count(*) FROM Alblums), "
                             "(SELECT min(Alblum_ID) FROM Alblums), "
                             "(SELECT max(Alblum_ID) FROM Alblums)";
// A few ranges per connection, so one slow range does not hold the others up.
constexpr unsigned kRangesPerReader = 4;

// Takes the keys of one range as the index hands them over, ascending; any other order (a
// planner that chose otherwise) still ends up in order.
class KeyCollector final : public IntegerSink {
public:
    explicit KeyCollector(Keyset& keys)
        : keys_(keys), any_(!keys.empty()), last_(any_ ? keys.back() : 0) {}
    void add(std::int64_t key) override {
        // Nearly every key continues the run before it: that case first, and cheaply.
        if (any_ && key > last_) {
            if (key - 1 == last_) {
                keys_.extendLastRun();
            } else {
                keys_.append(key);
            }
            last_ = key;
        } else if (!any_) {
            keys_.append(key);
            any_ = true;
            last_ = key;
        } else if (keys_.find(key) < 0) {
            keys_.insert(key);
        }
    }

private:
    Keyset& keys_;
    bool any_;
    std::int64_t last_;
};

struct Shape {
    std::int64_t count = 0;
    std::int64_t least = 0;
    std::int64_t greatest = 0;
};

Shape shapeOf(const Database& db) {
    Statement s = db.prepare(kShapeSql);
    Shape shape;
    if (s.step() && !s.isNull(1)) {
        shape = {s.columnInt64(0), s.columnInt64(1), s.columnInt64(2)};
    }
    s.reset();
    return shape;
}

// With unique keys, as many keys as the span between the ends holds means no gap.
bool isOneRun(const Shape& shape) {
    return shape.count > 0 && std::uint64_t(shape.greatest) - std::uint64_t(shape.least) ==
                                  std::uint64_t(shape.count) - 1;
}

// The key is the table's own row number only when it is its INTEGER PRIMARY KEY; only then
// are the keys known to be distinct.
bool keysAreRowNumbers(const Database& db) {
    return db.queryInt("SELECT count(*) FROM pragma_table_info('Alblums') WHERE name = "
                       "'Alblum_ID' AND pk = 1 AND upper(type) = 'INTEGER'") == 1 &&
           db.queryInt("SELECT count(*) FROM pragma_table_info('Alblums') WHERE pk > 0") == 1;
}

void collect(Database& db, Keyset& keys, const KeyRange& range) {
    registerKeyCollector(db);
    KeyCollector sink(keys);
    Statement s = db.prepare(kRangeSql);
    s.bind(1, sink).bind(2, range.low).bind(3, range.high);
    s.run();
}

// One range after another on each connection; the first failure is kept and rethrown.
Keyset readSideBySide(const SideReaders& readers, const Shape& shape) {
    const std::vector<KeyRange> ranges =
        evenRanges(shape.least, shape.greatest, readers.size() * kRangesPerReader);
    std::vector<Keyset> parts(ranges.size());
    readers.runEach(ranges.size(), [&](unsigned slot, std::size_t i) {
        collect(readers.connection(slot), parts[i], ranges[i]);
    });
    // Reserved at its exact size, so the parts are joined without a reallocation.
    Keyset keys;
    keys.reserveRuns(
        std::accumulate(parts.begin(), parts.end(), std::size_t(0),
                        [](std::size_t n, const Keyset& p) { return n + p.runCount(); }));
    for (Keyset& part : parts) {
        keys.append(part);
        part = Keyset();
    }
    return keys;
}

} // namespace

void registerKeyCollector(Database& db) {
    db.registerCollector(kCollector);
}

KeysetLoad loadKeyset(Database& db, const SideReading& reading) {
    KeysetLoad load;
    try {
        Shape shape;
        {
            // The common case first, on the catalogue's own connection alone: no gap.
            const SideReaders alone(db, 1);
            shape = shapeOf(db);
            if (shape.count == 0 || (isOneRun(shape) && keysAreRowNumbers(db))) {
                load.keys = Keyset::range(shape.least, shape.count);
                return load;
            }
        }
        // The shape seen above only places the cuts; the ranges are open at both ends, so
        // every key of the state read below is in one of them.
        const SideReaders readers(db, reading.readersFor(shape.count));
        load.readers = readers.size();
        if (readers.size() > 1) {
            try {
                load.keys = readSideBySide(readers, shape);
                return load;
            } catch (const DbError&) {
                // Read again on the catalogue's own connection, which reports what is wrong.
                load.readers = 1;
            }
        }
        load.keys = Keyset();
        collect(
            db, load.keys,
            {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()});
    } catch (const std::bad_alloc&) {
        throw DbError(ErrOutOfMemory, QStringLiteral("Cannot read \"%1\": there is not enough "
                                                     "memory for its keys.")
                                          .arg(db.path()));
    } catch (const std::length_error&) {
        throw DbError(ErrOutOfMemory, QStringLiteral("Cannot read \"%1\": it holds more records "
                                                     "than Cratewise can show.")
                                          .arg(db.path()));
    }
    return load;
}

} // namespace cw
