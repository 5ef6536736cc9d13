/*
 * Counts the album table into one set of statistics, with several connections reading separate key
 * ranges side by side. The lowest and highest keys set the number of readers and the cuts between
 * ranges; each reader fills its own tally, while artists and labels go into two tables shared by
 * all readers. The tallies are then merged, and a second read finds the spellings of the commonest
 * artists and labels. If a parallel count fails with a database error, it is repeated from nothing
 * on the caller's connection.
 */
#include "store/collection_statistics.h"

#include "store/catalogue_file.h"
#include "store/commonest_texts.h"
#include "store/key_ranges.h"
#include "store/process_memory.h"
#include "store/sqlite_database.h"
#include "store/statistics_tally.h"

#include <QLocale>
#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <thread>

namespace cw {
namespace {

// A few ranges a connection, so one slow range does not hold the others up.
constexpr unsigned kRangesPerReader = 4;
constexpr int kCountCacheKib = 16;

struct Bounds {
    bool any = false;
    std::int64_t least = 0;
    std::int64_t greatest = 0;
};

// Each bound on its own: min() and max() together in one SELECT scan the whole table.
Bounds boundsOf(const Database& db) {
    Statement s = db.prepare("SELECT (SELECT min(Alblum_ID) FROM Alblums), "
                             "(SELECT max(Alblum_ID) FROM Alblums)");
    Bounds b;
    // On an empty table min() gives NULL, so any stays false and both bounds stay 0.
    if (s.step() && !s.isNull(0)) {
        b = {true, s.columnInt64(0), s.columnInt64(1)};
    }
    s.reset();
    return b;
}

// Keys from least to greatest, both included and gaps counted, so it can exceed the number of
// albums: 5 to 9 gives 5 even if only two rows exist.
std::int64_t spanOf(const Bounds& b) {
    if (!b.any) {
        return 0;
    }
    // Subtracted as unsigned because the distance between a very low negative key and a high one
    // can overflow a signed 64-bit value. The largest spans are capped, as adding 1 would overflow
    // too.
    const std::uint64_t span = std::uint64_t(b.greatest) - std::uint64_t(b.least);
    return span >= std::uint64_t(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : std::int64_t(span) + 1;
}

TextGroups smallGroups(const std::unordered_map<std::uint64_t, SmallGroup>& groups,
                       const KeyedCount& none) {
    TextGroups out;
    out.groups.reserve(groups.size());
    for (const auto& [fingerprint, g] : groups) {
        out.groups.push_back({QString::fromUtf8(g.text), g.count.albums, g.count.firstKey});
    }
    // The map's order is arbitrary; sorting with first keys as tie-break makes the result
    // repeatable.
    std::sort(out.groups.begin(), out.groups.end(), largerGroupFirst);
    out.none = none.albums;
    out.noneFirstKey = none.firstKey;
    out.distinct = std::int64_t(groups.size());
    return out;
}

// A slot may take several ranges one after another, adding them to the same tally, so tallies
// needs one entry per connection.
void tallyAll(const SideReaders& readers, const std::vector<KeyRange>& ranges,
              const KeyPieces& keyPieces, std::vector<RangeTally>& tallies,
              FingerprintCounts& artists, FingerprintCounts& labels,
              const std::atomic<bool>* cancel) {
    readers.runEach(ranges.size(), [&](unsigned slot, std::size_t i) {
        const QLocale locale; // each thread its own copy
        tallyRange(readers.connection(slot), ranges[i], keyPieces, tallies[slot], artists, labels,
                   locale, cancel);
    });
}

CollectionStatistics summarise(const RangeTally& t, CommonestTexts commonest) {
    CollectionStatistics out;
    out.albums = t.albums;
    out.value = {t.value.albums, t.value.numbers, t.value.albums - t.value.numbers, t.value.sum};
    out.mediaTypes = smallGroups(t.media, t.noMedia);
    out.musicTypes = smallGroups(t.music, t.noMusic);
    out.artists = std::move(commonest.artists);
    out.labels = std::move(commonest.labels);
    for (const auto& [year, count] : t.years.ascending()) {
        out.years.push_back({year, count.albums, count.firstKey});
    }
    out.noYear = t.noYear.albums;
    out.noYearFirstKey = t.noYear.firstKey;
    for (const auto& [month, count] : t.months.ascending()) {
        // Months are numbered year * 12 + month - 1: 24005 gives year 2000 and month 6.
        out.purchases.push_back({month / 12, month % 12 + 1, count.albums, count.firstKey});
    }
    out.noDate = t.noDate.albums;
    out.noDateFirstKey = t.noDate.firstKey;
    auto valueOf = [](const ValueTally& v) {
        return ValueSum{v.albums, v.numbers, v.albums - v.numbers, v.sum};
    };
    for (const GroupCount& g : out.mediaTypes.groups) {
        // An album has one Media Type, so a first key identifies one group. The groups were built
        // from this same map, so the search finds its entry and needs no end check.
        const auto found = std::find_if(t.media.begin(), t.media.end(), [&](const auto& entry) {
            return entry.second.count.firstKey == g.firstKey;
        });
        out.valueByMedia.push_back({g.text, false, valueOf(found->second.value), g.firstKey});
    }
    if (t.noMedia.albums > 0) {
        out.valueByMedia.push_back({QString(), true, valueOf(t.noMediaValue), t.noMedia.firstKey});
    }
    return out;
}

} // namespace

unsigned statisticsReaders(std::int64_t records, const SideReading& reading) {
    if (records < reading.minRecords || reading.readers != 0) {
        return reading.readersFor(records);
    }
    constexpr std::int64_t kRecordsPerReader = 62'500;
    // With no reader count set, 300,000 records give 4 readers and 1,000,000 give 16, or 8 on a
    // machine with 8 processors.
    const auto byRecords = unsigned(std::clamp<std::int64_t>(records / kRecordsPerReader, 4, 16));
    // hardware_concurrency() may return 0 when the number is unknown; one reader is then used.
    return std::min(byRecords, std::max(1u, std::thread::hardware_concurrency()));
}

Database openCatalogueForCounting(const QString& path) {
    Database db = openCatalogueForReading(path);
    db.keepScanMemorySmall(kCountCacheKib);
    return db;
}

CollectionStatistics countCollection(Database& db, const StatisticsRequest& request) {
    // The bounds only place the cuts; the first and last ranges are open, so every album of
    // the state read below is in one of them.
    const Bounds bounds = boundsOf(db);
    CollectionStatistics out;
    {
        const SideReaders readers(db, statisticsReaders(spanOf(bounds), request.reading));
        // Eight readers get 32 ranges; a lone reader has nobody to share with and takes one.
        const unsigned pieces = readers.size() == 1 ? 1 : readers.size() * kRangesPerReader;
        const std::vector<KeyRange> ranges =
            evenRanges(bounds.least, bounds.any ? bounds.greatest : bounds.least, pieces);
        const KeyPieces keyPieces(bounds.least, bounds.any ? bounds.greatest : bounds.least);
        FingerprintCounts artists;
        FingerprintCounts labels;
        std::vector<RangeTally> tallies(readers.size());
        unsigned readersUsed = readers.size();
        try {
            // A cancelled count throws CountCancelled, which is no DbError, so it passes the
            // handler below and is not started again.
            tallyAll(readers, ranges, keyPieces, tallies, artists, labels, request.cancel);
        } catch (const DbError&) {
            if (readers.size() == 1) {
                throw;
            }
            // Count again on the catalogue's own connection, in the same state, which reports
            // what is wrong.
            artists.clear();
            // Partial counts must go from both tables and the tallies, or albums already read
            // would be counted twice.
            labels.clear();
            tallies.assign(1, RangeTally());
            readersUsed = 1;
            const QLocale locale;
            for (const KeyRange& range : ranges) {
                tallyRange(db, range, keyPieces, tallies[0], artists, labels, locale,
                           request.cancel);
            }
        }
        RangeTally all = std::move(tallies[0]);
        for (std::size_t i = 1; i < tallies.size(); ++i) {
            all.merge(tallies[i]);
            // Frees each tally as soon as it is merged, rather than holding them all until the
            // end.
            tallies[i] = RangeTally();
        }
        // The shared tables hold fingerprints, counts and first pieces but no spellings, so the
        // texts are read again through db. keyPieces must be the one used for the tally, since the
        // piece numbers refer to its cuts.
        out = summarise(all, commonestTexts(artists, all.noArtist, labels, all.noLabel,
                                            request.commonest, keyPieces, db, request.cancel));
        out.dataVersion = db.dataVersion();
        out.readers = readersUsed;
    }
    // Called after the block has destroyed the readers, tables and tallies, so that their memory
    // is already freed.
    returnFreedMemory();
    return out;
}

} // namespace cw
