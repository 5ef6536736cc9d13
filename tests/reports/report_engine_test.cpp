/*
 * Checks reports from stored albums to finished pages. A test writes a catalogue with
 * makeCatalogue, lets layOut run a definition over it, and reads the pages back through content or
 * allLines; outline turns the lines into short strings so that order, groups and counts can be
 * compared in one list. The larger album sets carry distinct labels, which serve as row names. The
 * last test calls compareReportText directly, without a catalogue.
 */
#include "report_fixture.h"
#include "store/db_error.h"
#include "store/report_collation.h"
#include "support/test_support.h"

#include "qt_printers.h"
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace cw {
namespace {

using test::Album;
using Kind = ReportLine::Kind;

// Each album's label names it, so the order of rows can be read off the label column.
std::vector<Album> mixedCaseAlbums() {
    // Labels run in stored order, which settles ties: "Believe" by "Cher" (L6) and "BELIEVE" by
    // "cher" (L10) are equal but for case, so L6 comes first. L7 has a NULL artist and L11 an
    // empty one, two stored forms that a report has to treat as the same blank.
    return {
        {"ABBA", "Waterloo", "L1", "Vinyl", "Soft Rock", "$9.00", 1974, {}},
        {"abba", "arrival", "L2", "Cassette", "Soft Rock", {}, 1976, {}},
        {"Abba", "Voulez-Vous", "L3", "Compact Disc", "Soft Rock", "$12.50", 1979, {}},
        {"björk", "Post", "L4", "Compact Disc", "Other", {}, 1995, {}},
        {"BJÖRK", "debut", "L5", "Compact Disc", "Other", {}, 1993, {}},
        {"Cher", "Believe", "L6", "Compact Disc", "Soft Rock", {}, 1998, {}},
        {QString(), "Untitled tape", "L7", "Cassette", {}, {}, {}, {}},
        {"Zappa", "Apostrophe", "L8", "Vinyl", "Hard Rock", {}, 1974, {}},
        {"Émilie Simon", "Végétal", "L9", "Compact Disc", "Other", {}, 2006, {}},
        {"cher", "BELIEVE", "L10", "Vinyl", "Soft Rock", {}, 1998, {}},
        {"", "Blank artist", "L11", {}, {}, {}, {}, {}},
    };
}

// Each test gets its own temporary folder. SetUp only forms the path; the test has to create the
// file before laying out a report.
class ReportEngine : public ::testing::Test {
protected:
    void SetUp() override { path_ = dir_.filePath(QStringLiteral("Cratewise Data.cwf")); }
    QTemporaryDir dir_;
    QString path_;
};

// Finds the label by field because its position differs: second in the report by artist, third by
// title. Gives -1 for a definition without a Label column.
int labelColumn(const ReportLayout& layout) {
    const auto& columns = layout.definition().columns;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].field == Field::Label) {
            return int(i);
        }
    }
    return -1;
}

// The body as text: "== header", "label", "-- footer", "## total", one line each.
QStringList outline(ReportLayout& layout) {
    QStringList out;
    const int label = labelColumn(layout);
    for (const ReportLine& line : test::allLines(layout)) {
        switch (line.kind) {
        case Kind::GroupHeader:
            out << QStringLiteral("== ") + line.text + (line.continued ? " (cont)" : "") +
                       (line.rightText.isEmpty() ? QString() : " | " + line.rightText);
            break;
        case Kind::Row:
            // value gives an empty string for an index out of range, so a label of -1 yields blank
            // rows where at would fail.
            out << line.cells.value(label);
            break;
        case Kind::GroupFooter:
            out << QStringLiteral("-- ") + line.text;
            break;
        case Kind::ReportFooter:
            out << QStringLiteral("## ") + line.text;
            break;
        case Kind::Empty:
            out << QStringLiteral("!! ") + line.text;
            break;
        }
    }
    return out;
}

TEST_F(ReportEngine, ArtistReportGroupsAcrossCaseAndCounts) {
    test::makeCatalogue(path_, mixedCaseAlbums());
    auto layout = test::layOut(test::shippedArtistReport(), path_);
    ASSERT_EQ(layout->pageCount(), 1);
    // Blank and missing artists are one group first; case never splits a group, for "BJÖRK"
    // as for "ABBA"; titles run case-insensitively, equal ones in the order they were stored;
    // an accented initial sorts with its letter.
    const QStringList expected{
        "== (blank) | 2 albums",
        "L11",
        "L7",
        "== abba | 3 albums",
        "L2",
        "L3",
        "L1",
        "== BJÖRK | 2 albums",
        "L5",
        "L4",
        "== Cher | 2 albums",
        "L6",
        "L10",
        "== Émilie Simon | 1 album",
        "L9",
        "== Zappa | 1 album",
        "L8",
        "## Albums in all: 11",
    };
    // A header takes its spelling from the group's first row after sorting, not from the first
    // album stored: "arrival" by "abba" precedes "Waterloo" by "ABBA", so the group is "abba". The
    // group counts 2, 3, 2, 2, 1 and 1 add up to the 11 in the footer.
    EXPECT_EQ(outline(*layout), expected);
}

TEST_F(ReportEngine, ArtistReportShowsItsColumnsTitleDateAndPageNumbers) {
    test::makeCatalogue(path_, mixedCaseAlbums());
    auto layout = test::layOut(test::shippedArtistReport(), path_);
    const PageContent page = layout->content(0);
    EXPECT_EQ(page.headerLeft, QStringLiteral("Albums by Artist"));
    EXPECT_EQ(page.headerRight, QStringLiteral("Tuesday, March 3, 2026"));
    EXPECT_EQ(page.footer, QStringLiteral("Page 1 of 1"));
    EXPECT_EQ(page.columnHeaders,
              (QStringList{"Title", "Label", "Media Type", "Music Type", "Year", "Value"}));
    // The first row of group "abba": "arrival", stored second.
    const ReportLine& row = page.lines.at(4);
    ASSERT_EQ(row.kind, Kind::Row);
    EXPECT_EQ(row.cells, (QStringList{"arrival", "L2", "Cassette", "Soft Rock", "1976", ""}));
}

TEST_F(ReportEngine, TitleReportSortsByTitleThenArtistWithoutGroups) {
    test::makeCatalogue(path_, mixedCaseAlbums());
    auto layout = test::layOut(test::shippedTitleReport(), path_);
    ASSERT_EQ(layout->pageCount(), 1);
    // Order ignores case and weighs accents last: "Apostrophe" comes before "arrival", and
    // "Végétal" before "Voulez-Vous" because e precedes o. L6 and L10 are equal in title and
    // artist, so stored order decides.
    const QStringList expected{"L8", "L2", "L6", "L10", "L11", "L5",
                               "L4", "L7", "L9", "L3",  "L1",  "## Albums in all: 11"};
    EXPECT_EQ(outline(*layout), expected);
    const PageContent page = layout->content(0);
    EXPECT_EQ(page.headerLeft, QStringLiteral("Albums by Title"));
    EXPECT_EQ(page.columnHeaders, (QStringList{"Title", "Artist", "Label", "Media Type", "Year"}));
    EXPECT_EQ(page.lines.at(0).cells, (QStringList{"Apostrophe", "Zappa", "L8", "Vinyl", "1974"}));
}

TEST_F(ReportEngine, EmptyCatalogueGivesOnePageSayingSo) {
    test::makeCatalogue(path_, {});
    for (const QString& definition : {test::shippedArtistReport(), test::shippedTitleReport()}) {
        auto layout = test::layOut(definition, path_);
        ASSERT_EQ(layout->pageCount(), 1);
        const PageContent page = layout->content(0);
        EXPECT_EQ(page.footer, QStringLiteral("Page 1 of 1"));
        // The message stands alone: neither a group header nor a footer with a count of 0 goes
        // with it.
        ASSERT_EQ(page.lines.size(), 1u);
        EXPECT_EQ(page.lines[0].kind, Kind::Empty);
        EXPECT_EQ(page.lines[0].text, QStringLiteral("There are no albums in the catalogue."));
    }
}

// 60, 45 and 30 albums: every group runs over a page break.
std::vector<Album> threeLargeGroups() {
    // Groups are stored out of alphabetical order, so the sort has to move them. Labels count on
    // across the groups: Carpenters gets L1 to L60, Alpha L61 to L105 and Bravo L106 to L135.
    std::vector<Album> albums;
    const std::pair<const char*, int> groups[] = {{"Carpenters", 60}, {"Alpha", 45}, {"Bravo", 30}};
    int n = 0;
    for (const auto& [artist, count] : groups) {
        for (int i = 0; i < count; ++i) {
            // Titles are padded to three digits so that text order matches number order; without
            // it "Title 10" would sort before "Title 2".
            albums.push_back({artist,
                              QStringLiteral("Title %1").arg(i, 3, 10, QLatin1Char('0')),
                              QStringLiteral("L%1").arg(++n),
                              "Vinyl",
                              "Jazz",
                              {},
                              1960,
                              {}});
        }
    }
    return albums;
}

TEST_F(ReportEngine, PagesBreakInsideGroupsAndEveryRowAppearsOnceInOrder) {
    test::makeCatalogue(path_, threeLargeGroups());
    auto layout = test::layOut(QByteArray("format: 1\ntitle: Groups\nsort: Artist, Title\n"
                                          "group: Artist\n"
                                          "group-footer: Albums by this artist: {count}\n"
                                          "column: Title | Title | 50\n"
                                          "column: Label | Label | 30\n"),
                               path_);
    ASSERT_GE(layout->pageCount(), 3);
    QStringList rows;
    QStringList headers;
    QStringList footers;
    for (int p = 0; p < layout->pageCount(); ++p) {
        const PageContent page = layout->content(p);
        EXPECT_EQ(page.footer, QStringLiteral("Page %1 of %2").arg(p + 1).arg(layout->pageCount()));
        ASSERT_FALSE(page.lines.empty());
        // A header never ends a page; a page that begins inside a group says so.
        EXPECT_NE(page.lines.back().kind, Kind::GroupHeader) << "page " << p + 1;
        // The report footer may open a page when it no longer fits on the one before; otherwise
        // rows carried over come under a repeated group header.
        if (p > 0) {
            EXPECT_TRUE(page.lines.front().kind == Kind::GroupHeader ||
                        page.lines.front().kind == Kind::ReportFooter)
                << "page " << p + 1;
        }
        for (const ReportLine& line : page.lines) {
            if (line.kind == Kind::Row) {
                rows << line.cells.at(1);
            } else if (line.kind == Kind::GroupHeader) {
                // The "+" keeps continued headers apart from first ones. count below matches whole
                // strings, so each artist counts once however many pages the group covers.
                headers << line.text + (line.continued ? QStringLiteral("+") : QString());
            } else if (line.kind == Kind::GroupFooter) {
                footers << line.text;
            }
        }
    }
    QStringList expectedRows;
    for (int i = 61; i <= 105; ++i) { // Alpha
        expectedRows << QStringLiteral("L%1").arg(i);
    }
    for (int i = 106; i <= 135; ++i) { // Bravo
        expectedRows << QStringLiteral("L%1").arg(i);
    }
    for (int i = 1; i <= 60; ++i) { // Carpenters
        expectedRows << QStringLiteral("L%1").arg(i);
    }
    EXPECT_EQ(rows, expectedRows);
    // A group footer comes once, at the end of its group, with the count of the whole group and
    // not of the rows on its last page.
    EXPECT_EQ(footers, (QStringList{"Albums by this artist: 45", "Albums by this artist: 30",
                                    "Albums by this artist: 60"}));
    EXPECT_EQ(headers.count(QStringLiteral("Alpha")), 1);
    EXPECT_EQ(headers.count(QStringLiteral("Bravo")), 1);
    EXPECT_EQ(headers.count(QStringLiteral("Carpenters")), 1);
    // Carpenters is longer than a page.
    EXPECT_EQ(headers.filter(QStringLiteral("+")), QStringList{"Carpenters+"});
    const PageContent last = layout->content(layout->pageCount() - 1);
    EXPECT_EQ(last.lines.back().kind, Kind::ReportFooter);
    // The definition has no report-footer key, so this is the default text; 45, 30 and 60 make
    // 135.
    EXPECT_EQ(last.lines.back().text, QStringLiteral("Albums in all: 135"));
}

TEST_F(ReportEngine, AGroupLongerThanAPageContinuesWithItsCount) {
    test::makeCatalogue(path_, threeLargeGroups());
    auto layout = test::layOut(test::shippedArtistReport(), path_);
    QStringList headers;
    QStringList continued;
    int rows = 0;
    for (int p = 0; p < layout->pageCount(); ++p) {
        const PageContent page = layout->content(p);
        for (const ReportLine& line : page.lines) {
            if (line.kind == Kind::GroupHeader) {
                (line.continued ? continued : headers) << line.text + " | " + line.rightText;
                if (line.continued) {
                    // Compares addresses, not contents: line refers into page.lines, so this holds
                    // only for the first line of the page.
                    EXPECT_EQ(&line, &page.lines.front()) << "page " << p + 1;
                }
            }
            rows += line.kind == Kind::Row;
            EXPECT_NE(line.kind, Kind::GroupFooter);
        }
    }
    EXPECT_EQ(rows, 135);
    EXPECT_EQ(headers,
              (QStringList{"Alpha | 45 albums", "Bravo | 30 albums", "Carpenters | 60 albums"}));
    // Carpenters alone is longer than a page; a continued group keeps its count.
    EXPECT_GE(continued.count(QStringLiteral("Carpenters | 60 albums")), 1);
    // A continued header repeats the text and full count of the first one, not the count of the
    // rows that remain.
    for (const QString& c : continued) {
        EXPECT_TRUE(headers.contains(c)) << c.toStdString();
    }
}

TEST_F(ReportEngine, FormatsDatesAndYearsAndShowsMissingValuesEmpty) {
    test::makeCatalogue(path_, {{"A", "T", {}, {}, {}, "$1.05", 1996, "1996-12-16"},
                                {"B", "U", {}, {}, {}, {}, {}, {}}});
    auto layout = test::layOut(QByteArray("format: 1\ntitle: Dates\nsort: Artist\n"
                                          "column: DatePurchased | Bought | 30\n"
                                          "column: YearRecorded | Year | 12\n"
                                          "column: Value | Value | 12\n"),
                               path_);
    const PageContent page = layout->content(0);
    EXPECT_EQ(page.lines.at(0).cells, (QStringList{"12/16/1996", "1996", "$1.05"}));
    // A missing year is an empty cell too, not 0.
    EXPECT_EQ(page.lines.at(1).cells, (QStringList{"", "", ""}));
}

TEST_F(ReportEngine, ARecordDeletedAfterTheRunShowsAsAnEmptyLine) {
    test::makeCatalogue(path_, mixedCaseAlbums());
    auto layout = test::layOut(test::shippedTitleReport(), path_);
    // Deletes an album between the layout and the reading of its page. The layout has already
    // fixed the order of the rows, but cell text is fetched when content is called, so the change
    // shows.
    test::execSql(path_, "DELETE FROM Alblums WHERE Label = 'L8'");
    const PageContent page = layout->content(0);
    // The deleted record keeps its line with five empty cells; dropping it would shift the lines
    // after it, and L2 would no longer be at index 1.
    EXPECT_EQ(page.lines.at(0).cells, (QStringList{"", "", "", "", ""}));
    EXPECT_EQ(page.lines.at(1).cells.at(2), QStringLiteral("L2"));
}

// Another tool wrote a megabyte into a shown field and one that is not shown: the report reads
// no more of either than a box can show, and marks the cut.
TEST_F(ReportEngine, AHugeValueIsReadOnlyAsFarAsABoxCanShowIt) {
    test::makeCatalogue(path_, mixedCaseAlbums());
    test::execSql(path_, "PRAGMA ignore_check_constraints = ON;"
                         "UPDATE Alblums SET Label = printf('%.*c', 1000000, 'x'),"
                         " Notes = printf('%.*c', 1000000, 'n') WHERE Title = 'Waterloo'");
    auto layout = test::layOut(test::shippedArtistReport(), path_);
    const int label = labelColumn(*layout);
    QString shownLabel;
    for (const ReportLine& line : test::allLines(*layout)) {
        if (line.kind == Kind::Row && line.cells.at(0) == QLatin1String("Waterloo")) {
            shownLabel = line.cells.at(label);
        }
    }
    // The first 1000 characters and then an ellipsis, 1001 in all. If the row were not found,
    // shownLabel would still be null and this would fail.
    EXPECT_EQ(shownLabel, QString(1000, QLatin1Char('x')) + QChar(0x2026));
}

TEST_F(ReportEngine, RefusesAFileThatIsNotACatalogue) {
    // A valid SQLite file with a table of the right name but only its key column, so finding the
    // table by name must not be enough to accept the file.
    test::execSql(path_, "CREATE TABLE Alblums (Alblum_ID INTEGER PRIMARY KEY)");
    try {
        test::layOut(test::shippedTitleReport(), path_);
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), ErrNotACatalogue);
        EXPECT_TRUE(e.description().contains(path_));
    }
}

TEST(ReportCollation, FoldsEveryLetterAndKeepsAccents) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Accents decide only when the base letters are equal: "björk" follows "bjork", yet "bjork"
    // precedes "björn" because k comes before n. ß is not taken as ss. Malformed bytes still get a
    // fixed place, here after the letters they meet. The literals with \xC3 before "A" are split
    // because a hex escape runs on through following hex digits and would take in the A.
    const Case cases[] = {
        {"abba", "ABBA", 0},
        {"BJÖRK", "björk", 0},
        {"ÉMILIE", "émilie", 0},
        {"Straße", "STRASSE", 1},
        {"abc", "abd", -1},
        {"ab", "abc", -1},
        {"björk", "bjork", 1},
        {"Zappa", "Émilie", 1},
        {"", "", 0},
        {"Émilie", "Emilie", 1},
        {"Émilie", "Ezra", -1},
        {"bjork", "björn", -1},
        {"Végétal", "Voulez", -1},
        {"Ǖber", "uber", 1},
        {"Ǖber", "Uz", -1},
        {"a\xFF", "a\xFE", 1},
        {"\xC3", "a", 1},
        {"Ωmega", "ωMEGA", 0},
        {"aé", "aÉ", 0},
        {"abc", "abcé", -1},
        {"Bjö", "Bjöa", -1},
        {"BJÖRK!", "björk!", 0},
        // Malformed text after a shared first byte: the same answer whichever is longer.
        {"é",
         "\xC3"
         "A",
         -1},
        {"xé",
         "x\xC3"
         "A",
         -1},
        {"é", "\xC3", -1},
        {"\xC3\xA9\xA9", "é", 1},
    };
    for (const Case& c : cases) {
        const int r = compareReportText(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        // Swapping the arguments has to reverse the sign; a sort given contradictory answers could
        // leave the rows in any order.
        const int back = compareReportText(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

} // namespace
} // namespace cw
