// Keys anywhere in 64 bits, as another tool may number its rows: the record set opens, moves,
// finds and finds again the same on one connection and with key ranges side by side.
#include "store/catalogue_file.h"
#include "store/record_set.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace cw::test {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

struct KeyCase {
    const char* name;
    std::vector<std::int64_t> keys;    // ascending
    std::vector<std::int64_t> needles; // the keys whose artist is "Needle", ascending
};

// EditsAndDeletesAtTheExtremes takes the second entry by its index, so "both extremes" must keep
// its place.
const KeyCase kCases[] = {
    {"one and 2^62", {1, std::int64_t(1) << 62}, {std::int64_t(1) << 62}},
    {"both extremes", {kMin, kMax}, {kMin, kMax}},
    {"extremes and their neighbours", {kMin, kMin + 1, -1, 0, 1, kMax - 1, kMax}, {kMin + 1, kMax}},
    {"negatives and gaps",
     {-9'000'000'000, -5, -4, -3, 0, 7, 8, std::int64_t(1) << 31, (std::int64_t(1) << 40) + 1},
     {-9'000'000'000, -4, 8, (std::int64_t(1) << 40) + 1}},
};

struct Reading {
    const char* name;
    SideReading reading;
    // What the test expects, not a setting: whether keysetReaders and lastSearch().readers must be
    // above 1. These tables are tiny, so the default reading stays on one connection and the
    // second entry has to ask for more.
    bool sideBySide;
};

const Reading kReadings[] = {
    {"one connection", SideReading{}, false},
    {"side by side", SideReading{1, 4}, true},
};

class RecordSetKeys : public ::testing::Test {
protected:
    // Writes a new catalogue under the next number, 1.cwf, 2.cwf and so on, so no reading opens a
    // file that an earlier one has used. Records that are not needles are named after their key,
    // which keeps them from matching.
    void make(const KeyCase& c) {
        path_ = dir_.filePath(QStringLiteral("%1.cwf").arg(++made_));
        std::vector<std::pair<std::int64_t, QString>> albums;
        for (const std::int64_t key : c.keys) {
            const bool needle = std::count(c.needles.begin(), c.needles.end(), key) > 0;
            albums.emplace_back(key, needle ? QStringLiteral("Needle")
                                            : QStringLiteral("Album %1").arg(key));
        }
        makeToolCatalogue(path_, albums);
    }
    QTemporaryDir dir_;
    QString path_;
    int made_ = 0;
};

TEST_F(RecordSetKeys, OpenMoveAndFindInStoredOrder) {
    for (const KeyCase& c : kCases) {
        for (const Reading& r : kReadings) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << r.name);
            make(c);
            Database db = openCatalogue(path_);
            RecordSet rs(db, r.reading);
            ASSERT_EQ(rs.RecordCount(), std::int64_t(c.keys.size()));
            EXPECT_EQ(rs.keysetReaders() > 1, r.sideBySide);

            std::vector<std::int64_t> forward;
            // Walks until isEOF, checking that positions count up from 0 whatever the gaps between
            // keys. The walk back from the last record must meet the same keys in reverse.
            for (; !rs.isEOF(); rs.MoveNext()) {
                EXPECT_EQ(rs.AbsolutePosition(), std::int64_t(forward.size()));
                EXPECT_EQ(rs.values()[Field::AlblumId].toLongLong(), rs.currentKey());
                forward.push_back(rs.currentKey());
            }
            EXPECT_EQ(forward, c.keys);
            std::vector<std::int64_t> backward;
            for (rs.MoveLast(); !rs.isBOF(); rs.MovePrevious()) {
                backward.push_back(rs.currentKey());
            }
            std::reverse(backward.begin(), backward.end());
            EXPECT_EQ(backward, c.keys);
            for (std::size_t i = 0; i < c.keys.size(); ++i) {
                ASSERT_TRUE(rs.moveToKey(c.keys[i]));
                EXPECT_EQ(rs.AbsolutePosition(), int(i));
            }

            // The first match, then each next one in stored order, then round to the first.
            rs.MoveLast();
            rs.FindFirst(Field::Artist, QStringLiteral("needle"));
            EXPECT_EQ(rs.lastSearch().readers > 1, r.sideBySide);
            std::vector<std::int64_t> visited;
            // FindNext goes round, so without a bound this loop would not end. It allows one visit
            // more than there are needles, to see the return: {kMin + 1, kMax} is visited as kMin
            // + 1, kMax, kMin + 1. With a single needle, FindNext must come round to the record it
            // stands on.
            for (std::size_t i = 0; i <= c.needles.size() && !rs.NoMatch(); ++i) {
                visited.push_back(rs.currentKey());
                rs.FindNext(Field::Artist, QStringLiteral("NEEDLE"));
            }
            std::vector<std::int64_t> expected = c.needles;
            expected.push_back(c.needles.front());
            EXPECT_EQ(visited, expected);
            rs.FindNext(Field::Artist, QStringLiteral("nobody"));
            EXPECT_TRUE(rs.NoMatch());
        }
    }
}

TEST_F(RecordSetKeys, EditsAndDeletesAtTheExtremes) {
    make(kCases[1]);
    Database db = openCatalogue(path_);
    RecordSet rs(db, SideReading{1, 4});
    rs.MoveLast();
    rs.setValue(Field::Title, QStringLiteral("Last of all"));
    // Saving must leave the record set on the same record, with the new title read back.
    rs.Update();
    EXPECT_EQ(rs.currentKey(), kMax);
    EXPECT_EQ(rs.values()[Field::Title].toString(), "Last of all");
    // No key is left above the greatest: SQLite refuses the new record, and nothing breaks.
    rs.AddNew();
    rs.setValue(Field::Artist, QStringLiteral("One too many"));
    EXPECT_THROW(rs.Update(), DbError);
    // The refused record is still pending after the exception; it is dropped here before the count
    // is checked and the set moves on.
    rs.CancelUpdate();
    EXPECT_EQ(rs.RecordCount(), 2);
    rs.MoveFirst();
    // A negative key is a key like any other: the hidden key box may write it back unchanged.
    EXPECT_NO_THROW(rs.setValue(Field::AlblumId, QVariant(qint64(kMin))));
    // Any key other than the record's own is refused; the current record is kMin, so -1 is a
    // change.
    EXPECT_THROW(rs.setValue(Field::AlblumId, QVariant(qint64(-1))), DbError);
    // After Delete a MoveNext leads to the following record, kMax, which has moved up to position
    // 0. Deleting that one too leaves the set empty, with isBOF and isEOF both true.
    rs.Delete();
    rs.MoveNext();
    EXPECT_EQ(rs.currentKey(), kMax);
    EXPECT_EQ(rs.AbsolutePosition(), 0);
    rs.Delete();
    rs.MoveNext();
    EXPECT_TRUE(rs.isEOF() && rs.isBOF());
    EXPECT_EQ(rs.RecordCount(), 0);
}

// The gaps that another tool's deletes leave, however many: one run between each.
TEST_F(RecordSetKeys, AKeysetOfRunsCostsLittlePerRecord) {
    std::vector<std::pair<std::int64_t, QString>> albums;
    for (std::int64_t key = 1; key <= 100'000; ++key) {
        // Leaves out the 100 multiples of 1000, so 99,900 keys remain in 100 runs of 999. The last
        // multiple, 100,000, only shortens the end.
        if (key % 1000 != 0) {
            albums.emplace_back(key, QString());
        }
    }
    path_ = dir_.filePath(QStringLiteral("gaps.cwf"));
    makeToolCatalogue(path_, albums);
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    EXPECT_EQ(rs.RecordCount(), 99'900);
    // Allows under 16 bytes for each of the 100 runs, 1,600 in all; 8 bytes per key would come to
    // 799,200.
    EXPECT_LT(rs.keysetBytes(), 100u * 16);
    ASSERT_TRUE(rs.moveToKey(99'999));
    // Of the keys below 99,999, the 99 multiples of 1000 are absent, which gives position 99,899,
    // the last one.
    EXPECT_EQ(rs.AbsolutePosition(), 99'999 - 1 - 99);
}

} // namespace
} // namespace cw::test
