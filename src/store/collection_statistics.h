#pragma once

#include "store/album_selection.h"
#include "store/side_readers.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <vector>

namespace cw {

class Database;

// How many albums share one value of a field. Texts are grouped as Find compares them
// (whole field, case-insensitive for every letter); text is the spelling of the group's first
// album in stored order, firstKey that album's key.
struct GroupCount {
    QString text;
    std::int64_t albums = 0;
    std::int64_t firstKey = 0;
};

// The order groups are shown in: largest first, ties by their first album.
inline bool largerGroupFirst(const GroupCount& a, const GroupCount& b) {
    return a.albums != b.albums ? a.albums > b.albums : a.firstKey < b.firstKey;
}

// A text field's groups, largest first (ties in the order of their texts), and the albums
// with no value in it (NULL or the empty text).
struct TextGroups {
    std::vector<GroupCount> groups;
    std::int64_t none = 0;
    std::int64_t noneFirstKey = 0;
    // Groups in all, of which groups may hold only the commonest.
    std::int64_t distinct = 0;
};

// Albums of one Year Recorded, or bought in one month (1 to 12) of a year.
struct YearCount {
    int year = 0;
    std::int64_t albums = 0;
    std::int64_t firstKey = 0;
};
struct MonthCount {
    int year = 0;
    int month = 0;
    std::int64_t albums = 0;
    std::int64_t firstKey = 0;
};

// Value is text: a value counts when it reads as a number (see readValueNumber).
struct ValueSum {
    std::int64_t albums = 0;  // with any value (not NULL, not empty)
    std::int64_t numbers = 0; // of them, the ones that read as a number
    std::int64_t notNumber = 0;
    double sum = 0; // of the numbers
};

// The Value of the albums of one Media Type (text empty and none set: no Media Type).
struct MediaValue {
    QString text;
    bool none = false;
    ValueSum value;
    std::int64_t firstKey = 0;
};

struct CollectionStatistics {
    std::int64_t albums = 0;
    ValueSum value;
    TextGroups mediaTypes; // every group
    TextGroups musicTypes; // every group
    TextGroups artists;    // the commonest (StatisticsRequest::commonest)
    TextGroups labels;     // the commonest
    // Ascending; albums with no year (or one another tool stored as something other than a
    // whole number of 16 bits, as the catalogue takes) in noYear.
    std::vector<YearCount> years;
    std::int64_t noYear = 0;
    std::int64_t noYearFirstKey = 0;
    // Ascending by month; albums without a date (or with text that is no date) in noDate.
    std::vector<MonthCount> purchases;
    std::int64_t noDate = 0;
    std::int64_t noDateFirstKey = 0;
    // In the order of mediaTypes' groups, then the albums with no Media Type if any.
    std::vector<MediaValue> valueByMedia;

    // The state counted: the counting connection's data version (PRAGMA data_version) while
    // it read, and the connections that read side by side.
    std::int64_t dataVersion = 0;
    unsigned readers = 1;
};

struct StatisticsRequest {
    unsigned commonest = 20;
    // readers 0: statisticsReaders' own rule.
    SideReading reading;
    // Set from another thread to stop a count early; the count then throws CountCancelled.
    const std::atomic<bool>* cancel = nullptr;
};

// Connections a count of this many records reads with: below reading.minRecords one; else
// reading.readers if set, otherwise one per 62,500 records, at least 4 and at most 16, and
// never more than the machine has processors. A count reads every row's eight fields, about
// three times a Find's work a row, so it spreads wider than Find does: at a million albums
// a reader a processor is what keeps the count under a tenth of a second.
unsigned statisticsReaders(std::int64_t records, const SideReading& reading = {});

// A count stopped through StatisticsRequest::cancel.
struct CountCancelled {};

// A connection to count the catalogue at path on (and to read it otherwise while the counts
// are shown): a count reads its share of the rows once, so a page cache would only hold them.
Database openCatalogueForCounting(const QString& path);

// Counts the whole catalogue db has open in one pass over its rows, from one committed state
// however many connections read key ranges side by side. Memory grows with the number of
// distinct artists and labels (about 11 bytes each: see FingerprintCounts), not with the
// albums. Throws DbError naming the file; CountCancelled when request.cancel was set.
CollectionStatistics countCollection(Database& db, const StatisticsRequest& request = {});

} // namespace cw
