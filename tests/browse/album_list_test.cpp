#include "album_list_fixture.h"

#include "store/general_collation.h"

#include <QDate>
#include <QStringList>
#include <atomic>
#include <sqlite3.h>
#include <thread>

using namespace cw;
using namespace cw::test;

namespace {

struct Album {
    QString artist, title, label;
};

// Case, accents, SQL's pattern characters, quotes, CJK and a missing value.
const std::vector<Album> kAlbums{
    {"Björk", "Post", "One Little Indian"},
    {"BJÖRK", "Homogenic", "One Little Indian"},
    {"Bjork Tribute", "Live at 100%", "Indie_Label"},
    {"Guns N' Roses", "Live Era", "Geffen"},
    {"*", "50% Off", "a_b"},
    {"坂本龍一", "戦場のメリークリスマス", "東京"},
    {"Nick Drake", "Pink Moon", {}},
    {{}, "Untitled \"Quoted\"", "Self"},
    {"ÉDITH PIAF", "La vie en rose", "Columbia"},
};

class AlbumListTest : public ::testing::Test {
protected:
    void SetUp() override {
        settingsInTempFolder(settingsDir);
        createCatalogueFile(path);
    }
    void addAlbums(const std::vector<Album>& albums) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Alblums (Artist, Title, Label) VALUES (?1, ?2, ?3)", -1,
                           &s, nullptr);
        for (const Album& a : albums) {
            int i = 1;
            for (const QString& v : {a.artist, a.title, a.label}) {
                const QByteArray u = v.toUtf8();
                if (v.isNull()) {
                    sqlite3_bind_null(s, i);
                } else {
                    sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                }
                ++i;
            }
            ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    QTemporaryDir settingsDir;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
};

// A plain model of Find's comparison: every letter's case folded, accents kept, no pattern.
bool plainContains(const QString& field, const QString& term, bool whole) {
    if (field.isNull()) {
        return false;
    }
    const QString f = field.toCaseFolded();
    const QString t = term.toCaseFolded();
    return whole ? f == t : f.contains(t);
}

TEST_F(AlbumListTest, FilterShowsWhatAPlainModelOfTheRowsMatches) {
    addAlbums(kAlbums);
    AlbumListModel model(path, sideBySide());
    ASSERT_EQ(model.rowCount(), int(kAlbums.size()));
    struct Case {
        const char* term;
        bool whole;
    };
    const Case cases[] = {
        {"björk", false}, {"BJÖRK", true},    {"bjork", false}, {"%", false},    {"_", false},
        {"'", false},     {"\"", false},      {"*", true},      {"東京", false}, {"龍", false},
        {"live", false},  {"LIVE ERA", true}, {"é", false},     {"x", false},    {"", false},
    };
    for (const Case& c : cases) {
        const QString term = QString::fromUtf8(c.term);
        ListQuery q;
        if (!term.isEmpty()) {
            q.filter.kind = c.whole ? ListFilter::Kind::Whole : ListFilter::Kind::Contains;
            q.filter.term = term;
        }
        model.setQuery(q);
        ASSERT_TRUE(settle(model)) << c.term;
        std::vector<std::int64_t> expected;
        for (std::size_t i = 0; i < kAlbums.size(); ++i) {
            const Album& a = kAlbums[i];
            if (term.isEmpty() || plainContains(a.artist, term, c.whole) ||
                plainContains(a.title, term, c.whole) || plainContains(a.label, term, c.whole)) {
                expected.push_back(std::int64_t(i + 1));
            }
        }
        EXPECT_EQ(shownKeys(model), expected) << "term " << c.term << (c.whole ? " (whole)" : "");
        EXPECT_EQ(model.matchesFound(), std::int64_t(expected.size())) << c.term;
    }
}

TEST_F(AlbumListTest, ColumnFilterHoldsOneFieldToAValueOrARange) {
    execSql(path, "INSERT INTO Alblums (Artist, MediaType, YearRecorded, DatePurchased) VALUES "
                  "('A', 'cd', 1969, '1994-02-03'), ('B', 'CD', 1975, '1994-12-31'), "
                  "('C', 'LP', 1980, '1995-01-01'), ('D', NULL, NULL, NULL)");
    AlbumListModel model(path, sideBySide());
    struct Case {
        Field field;
        QVariant low, high;
        std::vector<std::int64_t> keys;
    };
    const Case cases[] = {
        {Field::MediaType, QStringLiteral("Cd"), {}, {1, 2}},
        {Field::YearRecorded, 1970, 1980, {2, 3}},
        {Field::DatePurchased, QStringLiteral("1994-01-01"), QStringLiteral("1994-12-31"), {1, 2}},
    };
    for (const Case& c : cases) {
        ListQuery q;
        q.filter.kind = ListFilter::Kind::Column;
        q.filter.field = c.field;
        q.filter.low = c.low;
        q.filter.high = c.high;
        model.setQuery(q);
        ASSERT_TRUE(settle(model));
        EXPECT_EQ(shownKeys(model), c.keys) << fieldDef(c.field).name;
    }
}

// Past the first screenful and several merge batches a range, so the top read and the whole
// order are both checked.
TEST_F(AlbumListTest, SortFollowsTheGeneralOrderThenTheKeyBothWays) {
    const QStringList names{"apple", "Apple", "ÄPFEL", "banana", "Zebra",
                            "zebra", "écru",  "",      "42"};
    std::vector<Album> albums;
    for (int i = 0; i < 5000; ++i) { // several batches a range
        albums.push_back({i % 13 == 0 ? QString() : names[i % names.size()],
                          QStringLiteral("T%1").arg(i % 7), "L"});
    }
    addAlbums(albums);
    AlbumListModel model(path, sideBySide());
    for (const bool descending : {false, true}) {
        for (const bool filtered : {false, true}) {
            ListQuery q;
            q.sortColumn = Field::Artist;
            q.descending = descending;
            if (filtered) {
                q.filter.kind = ListFilter::Kind::Contains;
                q.filter.term = QStringLiteral("T3");
            }
            model.setQuery(q);
            ASSERT_TRUE(settle(model));
            std::vector<std::int64_t> expected;
            for (std::size_t i = 0; i < albums.size(); ++i) {
                if (!filtered || albums[i].title == QLatin1String("T3")) {
                    expected.push_back(std::int64_t(i + 1));
                }
            }
            std::stable_sort(expected.begin(), expected.end(), [&](std::int64_t a, std::int64_t b) {
                const QString& x = albums[size_t(a - 1)].artist;
                const QString& y = albums[size_t(b - 1)].artist;
                int c = 0;
                if (x.isNull() != y.isNull()) {
                    c = x.isNull() ? -1 : 1;
                } else if (!x.isNull()) {
                    const QByteArray ux = x.toUtf8();
                    const QByteArray uy = y.toUtf8();
                    c = compareGeneralText(ux.constData(), int(ux.size()), uy.constData(),
                                           int(uy.size()));
                }
                if (c == 0) {
                    c = a < b ? -1 : 1;
                }
                return descending ? c > 0 : c < 0;
            });
            EXPECT_EQ(shownKeys(model), expected)
                << (descending ? "descending" : "ascending") << (filtered ? ", filtered" : "");
        }
    }
}

// After a change the list checks what its sorted order is made of before sorting again: an
// edit that moves nothing costs no sort, and every other change is sorted again, rightly.
TEST_F(AlbumListTest, ASortedListIsSortedAgainOnlyWhenTheChangeMovesItsAlbums) {
    std::vector<Album> albums;
    for (int i = 0; i < 3000; ++i) {
        albums.push_back({QStringLiteral("A%1").arg(i % 97, 2, 10, QLatin1Char('0')),
                          i % 3 == 0 ? QStringLiteral("Live %1").arg(i) : QStringLiteral("T"),
                          "L"});
    }
    addAlbums(albums);
    struct Case {
        const char* change;
        bool filtered;
        bool sortedAgain;
    };
    const Case cases[] = {
        {"UPDATE Alblums SET Notes = 'n', Value = '3' WHERE Alblum_ID = 1", false, false},
        {"UPDATE Alblums SET Title = 'Other' WHERE Alblum_ID = 2", false, false},
        {"UPDATE Alblums SET Artist = 'A00' WHERE Alblum_ID = 2", false, true},
        {"UPDATE Alblums SET Artist = 'A' WHERE Alblum_ID = 3000", false, true},
        {"DELETE FROM Alblums WHERE Alblum_ID = 1", false, true},
        {"INSERT INTO Alblums (Alblum_ID, Artist) VALUES (1, 'A00')", false, true},
        {"UPDATE Alblums SET Notes = 'm' WHERE Alblum_ID = 4", true, false},
        // Out of the filter, and into it.
        {"UPDATE Alblums SET Title = 'T' WHERE Alblum_ID = 4", true, true},
        {"UPDATE Alblums SET Title = 'Live' WHERE Alblum_ID = 98", true, true},
    };
    // The order expected, by SQLite alone (the names are ASCII: byte order is the general one).
    auto expectedOrder = [&](bool filtered) {
        Database db = Database::open(path, Database::Mode::ReadOnly);
        Statement st = db.prepare(
            filtered ? "SELECT Alblum_ID FROM Alblums WHERE Artist LIKE '%live%' OR Title LIKE "
                       "'%live%' OR Label LIKE '%live%' ORDER BY Artist, Alblum_ID"
                     : "SELECT Alblum_ID FROM Alblums ORDER BY Artist, Alblum_ID");
        std::vector<std::int64_t> keys;
        while (st.step()) {
            keys.push_back(st.columnInt64(0));
        }
        return keys;
    };
    AlbumListModel model(path, sideBySide());
    for (const Case& c : cases) {
        ListQuery q;
        q.sortColumn = Field::Artist;
        if (c.filtered) {
            q.filter.kind = ListFilter::Kind::Contains;
            q.filter.term = QStringLiteral("live");
        }
        if (!(model.query() == q)) {
            model.setQuery(q);
            ASSERT_TRUE(settle(model));
        }
        const int sorted = model.ordersSorted();
        test::execSql(path, c.change);
        ASSERT_TRUE(model.refreshIfChanged()) << c.change;
        ASSERT_TRUE(settle(model));
        EXPECT_EQ(model.ordersSorted() - sorted, c.sortedAgain ? 1 : 0) << c.change;
        EXPECT_EQ(shownKeys(model), expectedOrder(c.filtered)) << c.change;
    }
}

// Another program rewrites every row's Artist and Title to one new value, commit after commit;
// every row the list reads, and every filter's answer, belongs to one committed state.
TEST_F(AlbumListTest, AConcurrentWriterNeverShowsARowFromTwoStates) {
    std::vector<Album> albums(3000, Album{"v0", "v0", "L"});
    addAlbums(albums);
    execSql(path, "PRAGMA journal_mode = WAL"); // as the catalogue runs while it is open
    AlbumListModel model(path, sideBySide());
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::thread writer([&] {
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 5000);
        for (int n = 1; !stop; ++n) {
            const QByteArray sql = QStringLiteral("UPDATE Alblums SET Artist = 'v%1', Title = "
                                                  "'v%1' WHERE Alblum_ID % 2 = %2")
                                       .arg(n)
                                       .arg(n % 2)
                                       .toUtf8();
            if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK) {
                ++writes;
            }
        }
        sqlite3_close(db);
    });
    int checkedRows = 0;
    for (int round = 0; round < 20; ++round) {
        model.reload();
        for (int r = 0; r < model.rowCount(); r += 97) {
            const auto cells = model.rowTexts(r);
            EXPECT_EQ(cells[0], cells[1]) << "row " << r;
            ++checkedRows;
        }
        ListQuery q;
        q.filter.kind = ListFilter::Kind::Whole;
        q.filter.term = QStringLiteral("v%1").arg(round);
        model.setQuery(q);
        ASSERT_TRUE(settle(model));
        // A state holds odd and even rows of one value each: never a part of one half.
        const std::int64_t found = model.matchesFound();
        EXPECT_TRUE(found == 0 || found == 1500 || found == 3000) << found;
        model.setQuery({});
    }
    stop = true;
    writer.join();
    EXPECT_GT(checkedRows, 0);
    EXPECT_GT(writes.load(), 20); // the writer did write meanwhile
}

// A view paints what data() gives when it is told rows changed. A sorted order's first
// screenful comes from a top read well before the whole order's first keys; its rows must be
// announced as soon as they are known, or the table shows them pending until the whole order
// has sorted every range (seconds at 10M).
TEST_F(AlbumListTest, TheSortedFirstScreenfulIsAnnouncedAsSoonAsItIsKnown) {
    std::vector<Album> albums;
    for (int i = 0; i < 40000; ++i) { // the whole order takes far longer than the top
        albums.push_back({QStringLiteral("Artist %1").arg((i * 7919) % 40000), "T", "L"});
    }
    addAlbums(albums);
    AlbumListModel model(path, sideBySide());
    constexpr int kScreen = 30;
    // What a view shows: each row's Artist as read when the model last announced the row.
    std::vector<QString> shown(kScreen);
    const auto reread = [&](int first, int last) {
        for (int r = std::max(first, 0); r <= std::min(last, kScreen - 1); ++r) {
            shown[size_t(r)] = model.data(model.index(r, 0)).toString();
        }
    };
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { reread(0, kScreen - 1); });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { reread(a.row(), b.row()); });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { reread(first, last); });
    ListQuery q;
    q.sortColumn = Field::Artist;
    model.setQuery(q);
    int staleRow = -1;
    // After every turn of the event loop until the whole order is read: no row whose place is
    // known still shown as it was before.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int r = 0; r < kScreen && staleRow < 0; ++r) {
                if (model.keyAt(r) && shown[size_t(r)] != model.data(model.index(r, 0))) {
                    staleRow = r;
                }
            }
            return staleRow >= 0 || !model.isReading();
        },
        20000));
    EXPECT_EQ(staleRow, -1) << "row " << staleRow << " was known but still shown as \""
                            << shown[size_t(std::max(staleRow, 0))].toStdString() << "\"";
}

} // namespace
