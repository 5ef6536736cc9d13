/*
 * Opens the catalogue window on files that other tools or damage could have left behind, and
 * checks what it shows, refuses and writes. The file at the fixture's path is always prepared
 * first, through the store's own creation code or raw SQL, and the window is opened on it
 * afterwards. Function keys and typed text then drive the window, while the message boxes logged
 * by services tell whether it complained. Reading the file back shows what was written, or that
 * nothing was.
 */
#include "window/window_fixture.h"

#include "find/frm_find.h"
#include "reports/report_layout.h"
#include "reports/report_output_window.h"
#include "services/character_limit.h"

#include <QPushButton>
#include <limits>

using namespace cw;
using cw::test::WindowFixture;

namespace {

class HostileFilesTest : public WindowFixture {};

TEST_F(HostileFilesTest, DamagedOrForeignFilesAreRefusedAndLeftAsTheyWere) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char* reason;
    };
    // Both cases are still recognisable as SQLite at the first bytes, so the refusal has to come
    // from looking further in.
    const Case cases[] = {
        {"random pages behind a SQLite header",
         [](const QString& p) {
             createCatalogueFile(p);
             QByteArray bytes = test::readAll(p);
             // The first 100 bytes, SQLite's database header, stay intact. The rest is computed
             // from the offset, so the damage is the same on every run.
             for (qsizetype i = 100; i < bytes.size(); ++i) {
                 bytes[i] = char((i * 2654435761u) >> 13);
             }
             test::writeAll(p, bytes);
         },
         ""},
        {"missing columns",
         [](const QString& p) {
             createCatalogueFile(p);
             test::execSql(p, "ALTER TABLE Alblums DROP COLUMN Label");
         },
         "no field Label"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        c.make(path);
        // Taken after the damage and before the window exists, so any byte the failed load changes
        // shows up in the last comparison.
        const QByteArray before = test::readAll(path);
        services.clearLog();
        // Built directly because Form_Load is expected to return false here.
        frmDataEnt w(services, path);
        EXPECT_FALSE(w.Form_Load());
        // An assertion that stops the test, since the next lines index the first box.
        ASSERT_EQ(services.boxes().size(), 1);
        EXPECT_TRUE(services.boxes()[0].prompt.contains(path));
        EXPECT_TRUE(services.boxes()[0].prompt.contains(QString::fromLatin1(c.reason)));
        EXPECT_EQ(test::readAll(path), before);
    }
}

TEST_F(HostileFilesTest, ExtraColumnsAreKeptAndTheRecordsWork) {
    makeCatalogue({"'Nick Drake', 'Pink Moon', NULL, NULL, NULL, NULL, 1972, NULL, NULL"});
    test::execSql(path, "ALTER TABLE Alblums ADD COLUMN Rating INTEGER; "
                        "UPDATE Alblums SET Rating = 5");
    startWindow();
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_EQ(text(1), "Nick Drake");
    type(field(2), "Bryter Layter");
    key(Qt::Key_F2);
    // In SQL, joining with NULL gives NULL, so a save that dropped Rating would spoil the whole
    // string and not just its end.
    EXPECT_EQ(stored("SELECT Title || '|' || Rating FROM Alblums"), "Bryter Layter|5");
}

TEST_F(HostileFilesTest, ValuesOfTheWrongTypeShowAsTheyAreAndCanBeCorrected) {
    makeCatalogue();
    // Another tool that ignores the catalogue's rules.
    test::execSql(path, "PRAGMA ignore_check_constraints = ON; "
                        "INSERT INTO Alblums (Artist, Title, YearRecorded, DatePurchased, Value) "
                        "VALUES (42, 'Odd', 'nineteen', '1996-02-30', 'far too long for it')");
    const QByteArray untouched = test::storedContent(path);
    startWindow();
    EXPECT_EQ(test::storedContent(path), untouched) << "opening wrote";
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_EQ(text(1), "42");
    EXPECT_EQ(text(7), "nineteen");
    EXPECT_EQ(text(8), "1996-02-30");
    EXPECT_EQ(text(6), "far too long for it"); // whole, though longer than the box takes

    // Moving on without an edit writes nothing.
    key(Qt::Key_F2);
    EXPECT_EQ(test::storedContent(path), untouched) << "F2 wrote";
    key(Qt::Key_F3);
    EXPECT_EQ(test::storedContent(path), untouched)
        << stored("SELECT "
                  "Artist||'|'||Title||'|'||ifnull(Value,'-')||'|'||ifnull(MediaType,'-')||ifnull("
                  "MusicType,'-')||ifnull(Notes,'-')")
               .toStdString();

    // An over-long value may shrink but not grow.
    field(6)->setFocus();
    // Moves the cursor to the end without selecting, so the typed character would append and not
    // replace the text.
    field(6)->end(false);
    QTest::keyClicks(field(6), "!");
    EXPECT_EQ(text(6), "far too long for it");
    // The 19 characters become 18, which is allowed although the text is still longer than the box
    // takes.
    QTest::keyClick(field(6), Qt::Key_Backspace);
    EXPECT_EQ(text(6), "far too long for i");
    // Typing the last character back would be growth, so the text is restored by the call for
    // stored values.
    CharacterLimit::setStoredText(*field(6), QStringLiteral("far too long for it"));

    type(field(7), "1996");
    type(field(8), "12/16/1996");
    key(Qt::Key_F2);
    EXPECT_TRUE(services.boxes().isEmpty()) << services.boxes().value(0).prompt.toStdString();
    // typeof tells the number 1996 from the text '1996', and the date typed month first must come
    // back in year-month-day order.
    EXPECT_EQ(stored("SELECT typeof(YearRecorded) || YearRecorded || '|' || DatePurchased || "
                     "'|' || Artist FROM Alblums"),
              "integer1996|1996-12-16|42");
}

// Keys as another tool may hand them out: far apart, negative, at both ends of 64 bits.
TEST_F(HostileFilesTest, KeysAnywhereIn64BitsOpenPageFindAndReport) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::vector<std::int64_t> keys; // ascending; the first and the last are "Needle"
    };
    const Case cases[] = {
        {"one and 2^62", {1, std::int64_t(1) << 62}},
        {"both extremes", {kMin, kMax}},
        {"negatives and gaps", {-9'000'000'000, -5, -4, 0, 7, std::int64_t(1) << 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's window goes before the file at the shared path is removed and
        // replaced.
        window.reset();
        QFile::remove(path);
        // Filled in the order of the keys, so one index serves both lists in the paging loop.
        std::vector<std::pair<std::int64_t, QString>> albums;
        for (const std::int64_t key : c.keys) {
            const bool needle = key == c.keys.front() || key == c.keys.back();
            albums.emplace_back(key, needle ? QStringLiteral("Needle")
                                            : QStringLiteral("Album %1").arg(key));
        }
        test::makeToolCatalogue(path, albums);
        services.clearLog();
        startWindow();
        ASSERT_TRUE(services.boxes().isEmpty()) << services.boxes().value(0).prompt.toStdString();

        // Paging, both ways: each record in stored order, at its position.
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            // The caption counts positions, not keys: in the third case key -5 shows as "Record:
            // 2".
            EXPECT_EQ(caption(), QStringLiteral("Record: %1").arg(i + 1));
            EXPECT_EQ(text(0), QString::number(c.keys[i]));
            EXPECT_EQ(text(1), albums[i].second);
            // No F2 on the last record, so the loop ends there.
            if (i + 1 < c.keys.size()) {
                key(Qt::Key_F2);
            }
        }
        key(Qt::Key_F5);
        EXPECT_EQ(text(0), QString::number(c.keys.front()));
        key(Qt::Key_F6);
        EXPECT_EQ(text(0), QString::number(c.keys.back()));
        key(Qt::Key_F3);
        // One back from the last: key 7 in the third case. This needs at least two keys in a case.
        EXPECT_EQ(text(0), QString::number(c.keys[c.keys.size() - 2]));

        // Find, and Find again round to the first.
        window->action("mnuFindRecord")->trigger();
        frmFind* find = window->findDialog();
        ASSERT_NE(find, nullptr);
        find->txtSearch()->setText(QStringLiteral("NEEDLE"));
        // In the third case the window stands on key 7, yet the first click must land on
        // -9000000000 and not on the nearer match at 2^40. The second click finds 2^40 and the
        // third wraps to the start. The capitals also check that case is ignored.
        for (const std::int64_t expected : {c.keys.front(), c.keys.back(), c.keys.front()}) {
            QTest::mouseClick(find->btnFind(), Qt::LeftButton);
            EXPECT_EQ(text(0), QString::number(expected));
        }
        EXPECT_TRUE(services.boxes().isEmpty());
        find->btnClose_Click();

        // The report has every album once.
        window->action("mnuReportByArtist")->trigger();
        ASSERT_TRUE(services.boxes().isEmpty()) << services.boxes().value(0).prompt.toStdString();
        const auto outputs =
            window->findChildren<ReportOutputWindow*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(outputs.size(), 1);
        ReportLayout& layout = outputs.front()->reportLayout();
        EXPECT_EQ(layout.rowCount(), std::int64_t(c.keys.size()));
        int rows = 0;
        int needles = 0;
        // Both Needle albums must share one group header, so the third case gives six rows but one
        // needle. Only content(0) is counted, so a case too long to fit there would fail.
        for (const ReportLine& line : layout.content(0).lines) {
            rows += line.kind == ReportLine::Kind::Row ? 1 : 0;
            needles += line.kind == ReportLine::Kind::GroupHeader && line.text == "Needle";
        }
        EXPECT_EQ(rows, int(c.keys.size()));
        EXPECT_EQ(needles, 1);
        outputs.front()->close();
        // Deleting a child takes it off its parent's list, so the window's own destruction does
        // not delete it again.
        delete outputs.front();
    }
}

} // namespace
