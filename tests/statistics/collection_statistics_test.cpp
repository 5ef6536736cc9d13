// The collection's counts against fixtures written as another program writes them, and against
// a plain model of the rows.
#include "statistics_fixture.h"
#include "statistics_text.h"
#include "support/test_support.h"

#include "store/album_selection.h"
#include "store/catalogue_file.h"
#include "store/collection_statistics.h"
#include "store/value_number.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace cw {
namespace {

// What a tool that ignores the catalogue's checks leaves: a year as text or a fraction, dates
// that are no dates, a number in a text field.
constexpr char kToolRows[] = R"sql(
UPDATE Alblums SET MediaType = 5, YearRecorded = 'MCMXC', DatePurchased = 'someday',
                   Value = 4 WHERE Alblum_ID = 1;
UPDATE Alblums SET MediaType = '5', YearRecorded = 1990.5, DatePurchased = '1996-02-30',
                   Value = ' 2,5 ' WHERE Alblum_ID = 2;
UPDATE Alblums SET YearRecorded = -32768, DatePurchased = 19961216 WHERE Alblum_ID = 9;
UPDATE Alblums SET YearRecorded = 2147483648 WHERE Alblum_ID = 2;
UPDATE Alblums SET YearRecorded = 0, DatePurchased = '0999-03-01' WHERE Alblum_ID = 12;
)sql";

struct Fixture {
    const char* name;
    bool toolCatalogue; // made without the catalogue's checks, keys 1, 2, 9, 12
    const char* sql;
    const char* expected;
};

// In the expected text "Vinyl=3@8" is three albums, the first with key 8, and "value 5/4/1 21.25"
// is five albums with a value, four of them numbers, one not, and the sum. In the tool's catalogue
// the media type 5 and the text '5' make one group, 5=2@1. The years 'MCMXC' and 2147483648, one
// more than a 32-bit int holds, count under none=2@1, while 0 and -32768 stay years. A date that
// is no date, such as '1996-02-30', counts under none too.
const Fixture kFixtures[] = {
    {"empty", false, "",
     "albums 0\nvalue 0/0/0 0.00\nmedia  (0 distinct)\nmusic  (0 distinct)\n"
     "artists  (0 distinct)\nlabels  (0 distinct)\nyears \nbought \nvalue by media "},
    {"mixed", false, test::kMixedRows,
     "albums 7\n"
     "value 5/4/1 21.25\n"
     "media Vinyl=3@8, Compact Disc=2@3, none=2@41 (2 distinct)\n"
     "music Jazz=3@40, Rock=2@3, none=2@7 (2 distinct)\n"
     "artists Björk=3@3, Nina Simone=2@40, none=2@41 (2 distinct)\n"
     "labels Philips=3@40, One Little Indian=2@3, none=2@8 (2 distinct)\n"
     "years 1959=1@1001, 1965=1@40, 1990=1@8, 1993=1@3, 1997=1@7, 2001=1@1000, none=1@41\n"
     "bought 1899-01=1@40, 1899-12=1@7, 1999-05=1@3, 1999-12=1@1001, 2001-02=2@41, none=1@8\n"
     "value by media Vinyl=2/1/1 -1.50@8, Compact Disc=2/2/0 19.75@3, none=1/1/0 3.00@41"},
    {"written by a tool", true, kToolRows,
     "albums 4\n"
     "value 2/1/1 4.00\n"
     "media 5=2@1, none=2@9 (1 distinct)\n"
     "music none=4@1 (0 distinct)\n"
     "artists A=1@1, b=1@2, a b=1@9, c=1@12 (4 distinct)\n"
     "labels none=4@1 (0 distinct)\n"
     "years -32768=1@9, 0=1@12, none=2@1\n"
     "bought 0999-03=1@12, none=3@1\n"
     "value by media 5=2/1/1 4.00@1, none=0/0/0 0.00@9"},
};

class CountFixture : public ::testing::TestWithParam<Fixture> {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no count starts
        // without a directory.
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("Cratewise Data.cwf"));
        if (GetParam().toolCatalogue) {
            // Only keys and artists are given here; the fixture's SQL, run afterwards, fills in
            // other fields of these rows.
            test::makeToolCatalogue(path_, {{1, QStringLiteral("A")},
                                            {2, QStringLiteral("b")},
                                            {9, QStringLiteral("a b")},
                                            {12, QStringLiteral("c")}});
        } else {
            createCatalogueFile(path_);
        }
        test::execSql(path_, GetParam().sql);
    }
    // Removes the directory with the fixture, which is after the test body's own Database has gone
    // out of scope.
    QTemporaryDir dir_;
    QString path_;
};

TEST_P(CountFixture, CountsEveryStatisticOnOneConnectionAndSideBySide) {
    Database db = openCatalogueForReading(path_);
    const CollectionStatistics alone = countCollection(db);
    // Without a request these small catalogues are counted by one reader.
    EXPECT_EQ(alone.readers, 1u);
    EXPECT_EQ(test::describe(alone), QString::fromUtf8(GetParam().expected));
    StatisticsRequest sideBySide;
    // Asks for four readers. The check of split.readers shows that four really took part, even for
    // the empty catalogue, so that the second comparison is not just a repeat of the first.
    sideBySide.reading = SideReading{0, 4};
    const CollectionStatistics split = countCollection(db, sideBySide);
    EXPECT_EQ(split.readers, 4u);
    EXPECT_EQ(test::describe(split), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CountFixture, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return name.toStdString();
                         });

// A plain model: the rows in memory, counted by the simplest loops.
struct Row {
    // An empty optional is written as NULL. The model counts it together with an empty text as
    // "none", so both kinds occur in the random rows.
    std::int64_t key;
    std::optional<QString> artist, label, media, music, value;
    std::optional<int> year;
    std::optional<QDate> bought;
};

// The values rows take, each with what it reads as.
const std::map<QString, std::optional<double>> kValueTexts{
    {QStringLiteral("10"), 10},     {QStringLiteral("$2.50"), 2.5},
    {QStringLiteral("0.25"), 0.25}, {QStringLiteral("n/a"), {}},
    {QStringLiteral("?"), {}},      {QStringLiteral("1,000.50"), 1000.5},
    {QStringLiteral(" 4 "), 4},     {QStringLiteral("-3"), -3},
};

// The distribution includes both its ends, so two numbers beyond the list's indexes are possible:
// size() gives NULL and size() + 1 an empty text. With nine artists, two rows in eleven on average
// have none.
std::optional<QString> pick(std::mt19937& rng, const std::vector<QString>& from) {
    const auto i = std::uniform_int_distribution<std::size_t>(0, from.size() + 1)(rng);
    if (i == from.size()) {
        return std::nullopt;
    }
    if (i == from.size() + 1) {
        return QString(QLatin1String(""));
    }
    return from[i];
}

std::vector<QString> texts(std::initializer_list<const char*> utf8) {
    std::vector<QString> out;
    for (const char* t : utf8) {
        out.push_back(QString::fromUtf8(t));
    }
    return out;
}

// The model counts whatever rows come out, so it does no harm that the standard distributions may
// draw other numbers from the same seed with another library. Rows come in ascending key order,
// which the model relies on.
std::vector<Row> randomRows(std::uint32_t seed, int count) {
    std::mt19937 rng(seed);
    // Spellings that differ only in case must fall into one group, also beyond ASCII: "Björk" and
    // "BJÖRK" are one artist.
    const std::vector<QString> artists = texts({"Björk", "BJÖRK", "Sigur Rós", "SIGUR RÓS", "ABBA",
                                                "abba", "Fairuz فيروز", "坂本龍一", "Motörhead"});
    const std::vector<QString> labels = texts({"Blue Note", "blue note", "ECM", "Warp", "4AD"});
    const std::vector<QString> media = texts({"Compact Disc", "Vinyl", "vinyl", "Cassette"});
    const std::vector<QString> music = texts({"Jazz", "Rock", "ROCK", "Folk"});
    // Values are drawn from the map's own texts, so that modelValue finds each of them there.
    std::vector<QString> values;
    for (const auto& [text, number] : kValueTexts) {
        values.push_back(text);
    }
    std::vector<Row> rows;
    std::int64_t key = 1;
    for (int i = 0; i < count; ++i) {
        key += std::uniform_int_distribution<int>(1, 50)(rng); // gaps
        // Members in braces are evaluated from left to right, so the draws from rng come in a
        // fixed order.
        Row r{key,
              pick(rng, artists),
              pick(rng, labels),
              pick(rng, media),
              pick(rng, music),
              pick(rng, values),
              {},
              {}};
        // About one row in five gets no year, and below about one in four no date.
        if (rng() % 5 != 0) {
            r.year = std::uniform_int_distribution<int>(1880, 2030)(rng);
        }
        if (rng() % 4 != 0) {
            // 50000 days reach from January 1890 into November 2026, so purchases fall in three
            // centuries.
            r.bought = QDate(1890, 1, 1).addDays(std::uniform_int_distribution<int>(0, 50000)(rng));
        }
        rows.push_back(r);
    }
    return rows;
}

QByteArray insertSql(const std::vector<Row>& rows) {
    auto text = [](const std::optional<QString>& t) {
        return t ? "'" + t->toUtf8() + "'" : QByteArray("NULL");
    };
    // One transaction for all rows; otherwise each of the thousands of INSERTs would be committed
    // by itself, which is slow.
    QByteArray sql = "BEGIN;";
    for (const Row& r : rows) {
        sql +=
            "INSERT INTO Alblums (Alblum_ID, Artist, Label, MediaType, MusicType, Value, "
            "YearRecorded, DatePurchased) VALUES (" +
            QByteArray::number(r.key) + "," + text(r.artist) + "," + text(r.label) + "," +
            text(r.media) + "," + text(r.music) + "," + text(r.value) + "," +
            (r.year ? QByteArray::number(*r.year) : QByteArray("NULL")) + "," +
            (r.bought ? "'" + r.bought->toString(Qt::ISODate).toUtf8() + "'" : QByteArray("NULL")) +
            ");";
    }
    return sql + "COMMIT;";
}

// Groups one text field, chosen by the member pointer, without regard to case. The rows must be in
// ascending key order, because the first row met supplies a group's first key and its spelling:
// "Björk" at key 3 and "BJÖRK" at key 9 give Björk=2@3.
TextGroups modelGroups(const std::vector<Row>& rows, std::optional<QString> Row::*field,
                       std::size_t keep) {
    std::map<QString, GroupCount> groups;
    TextGroups out;
    for (const Row& r : rows) {
        const std::optional<QString>& t = r.*field;
        if (!t || t->isEmpty()) {
            // The count is tested and raised before the key is chosen, so only the first row
            // without a text sets noneFirstKey; later ones assign it to itself.
            out.noneFirstKey = out.none++ == 0 ? r.key : out.noneFirstKey;
            continue;
        }
        GroupCount& g = groups[t->toCaseFolded()];
        if (g.albums++ == 0) {
            g.text = *t;
            g.firstKey = r.key;
        }
    }
    for (const auto& [folded, g] : groups) {
        out.groups.push_back(g);
    }
    // The larger count goes first, and among equals the lower first key. Each row is in one group
    // at most, so no two groups share a first key and the order is complete; std::sort may reorder
    // equal elements, but there are none.
    std::sort(out.groups.begin(), out.groups.end(), [](const GroupCount& a, const GroupCount& b) {
        return a.albums != b.albums ? a.albums > b.albums : a.firstKey < b.firstKey;
    });
    // Taken before the list is cut, so it counts the groups left out as well: six artists with
    // keep at 4 give four groups and distinct 6.
    out.distinct = std::int64_t(out.groups.size());
    if (out.groups.size() > keep) {
        out.groups.resize(keep);
    }
    return out;
}

// Only rows with a value that is not empty count, and for these albums is the sum of numbers and
// notNumber.
ValueSum modelValue(const std::vector<const Row*>& rows) {
    ValueSum v;
    for (const Row* r : rows) {
        if (r->value && !r->value->isEmpty()) {
            ++v.albums;
            // The condition asks whether there is a number, not whether it differs from zero. A
            // text missing from kValueTexts makes at() throw, so rows given to the model may only
            // use values from that map.
            if (const auto number = kValueTexts.at(*r->value)) {
                ++v.numbers;
                // The numbers in kValueTexts are all exact in binary, such as 2.5, 0.25 and
                // 1000.5, so the sum does not depend on the order in which several readers add up
                // their parts.
                v.sum += *number;
            } else {
                ++v.notNumber;
            }
        }
    }
    return v;
}

// Builds the whole result from rows in ascending key order. The limit commonest applies to artists
// and labels; the 1000 for media and music types is far above the few texts used here, so those
// lists are complete.
CollectionStatistics model(const std::vector<Row>& rows, std::size_t commonest) {
    CollectionStatistics s;
    s.albums = std::int64_t(rows.size());
    std::vector<const Row*> all;
    for (const Row& r : rows) {
        all.push_back(&r);
    }
    s.value = modelValue(all);
    s.mediaTypes = modelGroups(rows, &Row::media, 1000);
    s.musicTypes = modelGroups(rows, &Row::music, 1000);
    s.artists = modelGroups(rows, &Row::artist, commonest);
    s.labels = modelGroups(rows, &Row::label, commonest);
    // The maps supply the order of the result: years ascending, and months by year and then month.
    std::map<int, YearCount> years;
    std::map<std::pair<int, int>, MonthCount> months;
    for (const Row& r : rows) {
        if (r.year) {
            YearCount& y = years[*r.year];
            y.firstKey = y.albums++ == 0 ? r.key : y.firstKey;
            y.year = *r.year;
        } else {
            s.noYearFirstKey = s.noYear++ == 0 ? r.key : s.noYearFirstKey;
        }
        if (r.bought) {
            MonthCount& m = months[{r.bought->year(), r.bought->month()}];
            m.firstKey = m.albums++ == 0 ? r.key : m.firstKey;
            m.year = r.bought->year();
            m.month = r.bought->month();
        } else {
            s.noDateFirstKey = s.noDate++ == 0 ? r.key : s.noDateFirstKey;
        }
    }
    for (const auto& [y, c] : years) {
        s.years.push_back(c);
    }
    for (const auto& [m, c] : months) {
        s.purchases.push_back(c);
    }
    // Values by media type follow the order of the media groups, commonest first, and go through
    // all rows again for each group. Texts are compared folded, as in modelGroups, so "vinyl" adds
    // to "Vinyl".
    for (const GroupCount& g : s.mediaTypes.groups) {
        std::vector<const Row*> of;
        for (const Row& r : rows) {
            if (r.media && r.media->toCaseFolded() == g.text.toCaseFolded()) {
                of.push_back(&r);
            }
        }
        s.valueByMedia.push_back({g.text, false, modelValue(of), g.firstKey});
    }
    std::vector<const Row*> noMedia;
    for (const Row& r : rows) {
        if (!r.media || r.media->isEmpty()) {
            noMedia.push_back(&r);
        }
    }
    // The entry for albums without a media type comes last, marked by true, and is present only if
    // there are such albums. Rows are in key order, so front() has the lowest key.
    if (!noMedia.empty()) {
        s.valueByMedia.push_back({{}, true, modelValue(noMedia), noMedia.front()->key});
    }
    return s;
}

TEST(CollectionCount, KeepsTheFirstAlbumOfATextWhoseKeysLieFarApart) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
    // The first album is the one with the lowest key, not the first one inserted: "b" at
    // 5000000001 comes before "B" at 12 in this list, yet the group must read B=2@12. Two of the
    // keys need more than 32 bits, so a key cut short on the way would show.
    test::makeToolCatalogue(path, {{1, QStringLiteral("A")},
                                   {5000000001, QStringLiteral("b")},
                                   {6000000009, QStringLiteral("a b")},
                                   {12, QStringLiteral("B")}});
    Database db = openCatalogueForReading(path);
    for (const unsigned readers : {1u, 4u}) {
        StatisticsRequest request;
        request.reading = SideReading{0, readers};
        const QString counted = test::describe(countCollection(db, request));
        EXPECT_TRUE(counted.contains(
            QStringLiteral("artists B=2@12, A=1@1, a b=1@6000000009 (3 distinct)\n")))
            << readers << " readers: " << counted.toStdString();
    }
}

TEST(CollectionCount, AgreesWithAPlainModelOfTheRows) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
    createCatalogueFile(path);
    const std::vector<Row> rows = randomRows(27, 3000);
    test::execSql(path, insertSql(rows).constData());
    Database db = openCatalogueForReading(path);
    for (const unsigned readers : {1u, 3u, 8u}) {
        StatisticsRequest request;
        // Four is fewer than the six artists that remain once case is ignored, so the artists are
        // cut, while the four labels all fit.
        request.commonest = 4;
        request.reading = SideReading{0, readers};
        EXPECT_EQ(test::describe(countCollection(db, request)), test::describe(model(rows, 4)))
            << readers << " readers";
    }
}

// Rows whose artists and labels mostly share one count, so the commonest end among ties: keys
// step by keyStep, and a last album far beyond widens the pieces of keys the counts keep, so
// that many ties are first met in one piece. A few texts counted more often first appear late.
std::vector<Row> tiedRows(int count, int keyStep, std::int64_t farKey) {
    std::mt19937 rng(11);
    std::vector<Row> rows;
    for (int i = 1; i <= count; ++i) {
        // Each text four times; the last tenth of the rows go to a few with six albums each.
        const bool late = i > count - count / 10;
        // With 1200 rows, i up to 1080 gives t = i % 300: artists 1 to 180 get four albums each
        // and the others three. The last 120 rows go to Late 0 to Late 5, twenty albums each.
        const int t = late ? (i % 6) : i % (count / 4);
        const QString artist =
            (late ? QStringLiteral("Late %1") : QStringLiteral("Artist %1")).arg(t);
        // Halving t gives two neighbouring artists one label, so labels have ties of their own
        // with other counts: LABEL 1 has the eight albums of artists 2 and 3.
        const QString label =
            (late ? QStringLiteral("late label %1") : QStringLiteral("LABEL %1")).arg(t / 2);
        rows.push_back({std::int64_t(i) * keyStep, artist, label, {}, {}, {}, {}, {}});
    }
    // Only the early rows are mixed. The late ones stay at the end, so the commonest texts are met
    // after hundreds of rarer ones and must still push them out.
    std::shuffle(rows.begin(), rows.end() - count / 10, rng);
    for (int i = 0; i < count; ++i) {
        // The shuffle moved the keys along with their rows. They are dealt out again in ascending
        // order, since the model takes the first row it meets for the lowest key.
        rows[std::size_t(i)].key = std::int64_t(i + 1) * keyStep; // keys in order again
    }
    // farKey must be greater than count * keyStep to keep the rows in key order; 1300 is enough
    // for 1200 rows at step 1.
    rows.push_back({farKey, QStringLiteral("Far"), QStringLiteral("far"), {}, {}, {}, {}, {}});
    return rows;
}

TEST(CollectionCount, ChoosesAmongTiesByTheirFirstAlbumsAsAPlainModelDoes) {
    struct Case {
        const char* name;
        int rows;
        int keyStep;
        std::int64_t farKey;
    };
    const Case cases[] = {
        {"every key its own piece", 1200, 1, 1300},
        {"ties first met in one wide piece", 1200, 1, std::int64_t(1) << 40},
        {"a few keys a piece", 2400, 5, 1'000'000},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
        createCatalogueFile(path);
        const std::vector<Row> rows = tiedRows(c.rows, c.keyStep, c.farKey);
        test::execSql(path, insertSql(rows).constData());
        Database db = openCatalogueForReading(path);
        // Both limits cut through a tie. Three takes half of the six late artists, at step 1 those
        // with first keys 1081 to 1083; twenty takes all six and then 14 of the 180 artists with
        // four albums.
        for (const unsigned commonest : {3u, 20u}) {
            for (const unsigned readers : {1u, 4u}) {
                StatisticsRequest request;
                request.commonest = commonest;
                request.reading = SideReading{0, readers};
                EXPECT_EQ(test::describe(countCollection(db, request)),
                          test::describe(model(rows, commonest)))
                    << c.name << ", " << commonest << " commonest, " << readers << " readers";
            }
        }
    }
}

TEST(CollectionCount, SaysWhichStateItCountedAndStopsWhenCancelled) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
    createCatalogueFile(path);
    test::execSql(path, insertSql(randomRows(5, 3000)).constData());
    Database db = openCatalogueForReading(path);
    const CollectionStatistics first = countCollection(db);
    // Two counts with no write between them must report the same version, otherwise the difference
    // checked below would prove nothing.
    EXPECT_EQ(countCollection(db).dataVersion, first.dataVersion);
    // The rows are deleted through the file's path, not through db, so db has to notice a change
    // it did not make itself. Which ten rows go is left open; only the total is compared.
    test::execSql(path, "DELETE FROM Alblums WHERE Alblum_ID IN "
                        "(SELECT Alblum_ID FROM Alblums LIMIT 10)");
    const CollectionStatistics second = countCollection(db);
    EXPECT_NE(second.dataVersion, first.dataVersion);
    EXPECT_EQ(second.albums, first.albums - 10);

    // Cancel is set before the count begins, so the test does not depend on timing. The request
    // holds only a pointer, so the flag must outlive the count.
    std::atomic<bool> cancel{true};
    StatisticsRequest request;
    request.cancel = &cancel;
    request.reading = SideReading{0, 4};
    // With four readers asked for, the cancellation must still reach the caller as this exception.
    EXPECT_THROW(countCollection(db, request), CountCancelled);
}

// The hint is a key suggested as the answer; first is the key expected, or nothing if no album
// matches.
struct SelectionCase {
    AlbumSelection which;
    std::optional<std::int64_t> hint;
    std::optional<std::int64_t> first;
};

TEST(AlbumSelection, FindsTheFirstAlbumEachBarStandsFor) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
    createCatalogueFile(path);
    test::execSql(path, test::kMixedRows);
    Database db = openCatalogueForReading(path);
    // Ranges of dates are given as Julian day numbers, while ranges of years use the year itself.
    const auto day = [](int y, int m, int d) {
        return QDate(y, m, d).toJulianDay();
    };
    // The keys are those of the "mixed" fixture. First means the lowest key, not the earliest year
    // or date: for 1990 to 1999 it is album 3 of 1993, not album 8 of 1990, and for purchases in
    // 1899 album 7 of December, not album 40 of January. Case is ignored but accents are not, so
    // "bjork" finds nothing.
    const SelectionCase cases[] = {
        {AlbumSelection::equalTo(Field::Artist, QStringLiteral("bJöRk")), {}, 3},
        {AlbumSelection::equalTo(Field::Artist, QStringLiteral("bjork")), {}, {}},
        {AlbumSelection::equalTo(Field::Label, QStringLiteral("philips")), 40, 40},
        // A hint that no longer belongs is not taken.
        {AlbumSelection::equalTo(Field::Label, QStringLiteral("philips")), 3, 40},
        {AlbumSelection::missing(Field::Artist), {}, 41},
        {AlbumSelection::missing(Field::MusicType), {}, 7},
        {AlbumSelection::equalTo(Field::MediaType, QStringLiteral("VINYL")), {}, 8},
        {AlbumSelection::between(Field::YearRecorded, 1990, 1999), {}, 3},
        {AlbumSelection::between(Field::YearRecorded, 1960, 1969), {}, 40},
        {AlbumSelection::missing(Field::YearRecorded), {}, 41},
        {AlbumSelection::between(Field::DatePurchased, day(1899, 1, 1), day(1899, 12, 31)), {}, 7},
        {AlbumSelection::between(Field::DatePurchased, day(2001, 1, 1), day(2001, 12, 31)), {}, 41},
        {AlbumSelection::missing(Field::DatePurchased), {}, 8},
        {AlbumSelection::equalTo(Field::Artist, QStringLiteral("x' OR 1=1 --")), {}, {}},
    };
    for (const SelectionCase& c : cases) {
        EXPECT_EQ(firstAlbumIn(db, c.which, c.hint), c.first)
            << fieldDef(c.which.field).name << " " << c.which.text.toStdString() << " "
            << c.which.low;
    }
}

TEST(ValueNumber, ReadsNumbersInTheCAndTheUsersLocale) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case {
        const char* text;
        // A reference, so the locales must be declared before the cases and outlive them.
        const QLocale& locale;
        std::optional<double> number;
    };
    // With the German locale "12,50" and "12.5" are both read, the second in the C form, and
    // "1.234,5" is 1234.5 with its grouping point. The whole text must be a number: "12-ish" gives
    // none, nor do "$" alone or "inf".
    const Case cases[] = {
        {"12.50", us, 12.5}, {"$12.50", us, 12.5},  {" 7 ", us, 7},          {"-$5", us, -5},
        {"12,50", de, 12.5}, {"12,50 €", de, 12.5}, {"1.234,5", de, 1234.5}, {"12.5", de, 12.5},
        {"", us, {}},        {"n/a", us, {}},       {"$", us, {}},           {"12-ish", us, {}},
        {"inf", us, {}},     {"--5", us, {}},
    };
    for (const Case& c : cases) {
        // The expected numbers are exact in binary, so comparing them with == is sound, and an
        // empty optional equals only another empty one, never 0.
        EXPECT_EQ(readValueNumber(QByteArrayView(c.text), c.locale), c.number) << c.text;
    }
}

} // namespace
} // namespace cw
