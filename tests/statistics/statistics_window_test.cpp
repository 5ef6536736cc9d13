// The statistics window on a real catalogue, offscreen: opened from the Report menu, its
// tables, a click through to the albums, the refresh when the catalogue changed, saving,
// copying and printing a chart.
#include "statistics_fixture.h"
#include "window/window_fixture.h"

#include "browse/album_list_model.h"
#include "browse/browse_window.h"
#include "services/window_printer.h"
#include "statistics/chart_panel.h"
#include "statistics/statistics_window.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTableWidget>
#include <sqlite3.h>

namespace cw {
namespace {

// Every expected number in these tests is worked out from kMixedRows, so a changed row there
// changes tables, keys and sums here. The rows go into the file before the window starts, so that
// the first count already finds them.
class StatisticsWindowTest : public test::WindowFixture {
protected:
    void SetUp() override {
        createCatalogueFile(path);
        test::execSql(path, test::kMixedRows);
        startWindow();
    }

    // Report > Statistics, and the first count shown.
    StatisticsWindow* open() {
        QAction* item = window->action("mnuStatistics");
        // The ASSERT macros return without a value, which a helper with a result cannot do; so
        // this one only notes the failure, and each test asserts the pointer it gets back.
        EXPECT_NE(item, nullptr);
        item->trigger();
        StatisticsWindow* w = window->statisticsWindow();
        EXPECT_NE(w, nullptr);
        // Waits only while a count is still running: the spy sees nothing emitted before it was
        // made, so after a finished count the wait would run its full ten seconds and fail.
        if (w && w->counting()) {
            QSignalSpy shown(w, &StatisticsWindow::statisticsShown);
            EXPECT_TRUE(shown.wait(10000));
        }
        return w;
    }

    // The cell texts from the top row down, so comparing a column also checks how the rows are
    // sorted.
    static QStringList column(const ChartPanel* p, int c) {
        QStringList out;
        for (int r = 0; r < p->table()->rowCount(); ++r) {
            out << p->table()->item(r, c)->text();
        }
        return out;
    }

    // Finds the action by its object name. The assertion leaves only this helper, not the calling
    // test, which goes on to its own checks.
    static void trigger(StatisticsWindow* w, const char* name) {
        QAction* a = w->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
};

TEST_F(StatisticsWindowTest, OpensAsAWindowOfItsOwnWithEveryTable) {
    StatisticsWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Collection Statistics"));
    EXPECT_EQ(w->parentWidget(), nullptr); // its own taskbar entry
    EXPECT_TRUE(w->isVisible());
    window->action("mnuStatistics")->trigger();
    EXPECT_EQ(window->statisticsWindow(), w); // one window

    struct Expected {
        const char* panel;
        QStringList names;
        QStringList albums;
    };
    // Spellings that differ only in case are one group, shown as its lowest key spells it: keys 3,
    // 7 and 8 become "Björk". NULL and empty text both fall under "(none)", as with the media of
    // keys 41 and 1000. The sum is 12.50 + 7.25 + 3 - 1.5 = 21.25: "$7.25" counts as a number,
    // "n/a" is the one that does not, and keys 40 and 41 have no value.
    const Expected tables[] = {
        {"totals",
         {"Albums", "Value a number", "Value not a number", "No Value", "Sum of Value"},
         {"7", "4", "1", "2", "21.25"}},
        {"mediaTypes", {"Vinyl", "Compact Disc", "(none)"}, {"3", "2", "2"}},
        {"musicTypes", {"Jazz", "Rock", "(none)"}, {"3", "2", "2"}},
        {"decades", {"1950s", "1960s", "1990s", "2000s", "(none)"}, {"1", "1", "3", "1", "1"}},
        {"yearsInDecade",
         {"2000", "2001", "2002", "2003", "2004", "2005", "2006", "2007", "2008", "2009"},
         {"0", "1", "0", "0", "0", "0", "0", "0", "0", "0"}},
        {"growth",
         {"(no date)", "Jan 1899", "Dec 1899", "May 1999", "Dec 1999", "Feb 2001"},
         {"1", "1", "1", "1", "1", "2"}},
        {"boughtPerYear", {"1899", "1999", "2001"}, {"2", "2", "2"}},
        {"artists", {"Björk", "Nina Simone", "(none)"}, {"3", "2", "2"}},
        {"labels", {"Philips", "One Little Indian", "(none)"}, {"3", "2", "2"}},
        {"valueByMedia", {"Vinyl", "Compact Disc", "(none)"}, {"1", "2", "1"}},
    };
    for (const Expected& e : tables) {
        const ChartPanel* p = w->panel(QString::fromLatin1(e.panel));
        ASSERT_NE(p, nullptr) << e.panel;
        EXPECT_EQ(column(p, 0), e.names) << e.panel;
        EXPECT_EQ(column(p, 1), e.albums) << e.panel;
    }
    // The third column is the running total of the second: 1, 1, 1, 1, 1 and 2 albums add up to 7,
    // with the undated one counted first.
    EXPECT_EQ(column(w->panel(QStringLiteral("growth")), 2),
              (QStringList{"1", "2", "3", "4", "5", "7"}));
    // Only albums whose value is a number are counted here. Of the three on vinyl that is key 1001
    // alone, hence -1.50; the compact discs add up to 12.50 + 7.25 = 19.75.
    EXPECT_EQ(column(w->panel(QStringLiteral("valueByMedia")), 2),
              (QStringList{"-1.50", "19.75", "3.00"}));
}

TEST_F(StatisticsWindowTest, ARowOrABarOpensTheAlbumListOnItsAlbums) {
    StatisticsWindow* w = open();
    ASSERT_NE(w, nullptr);
    QSignalSpy chosen(w, &StatisticsWindow::albumsChosen);
    struct Case {
        const char* panel;
        int row;
        AlbumSelection which;
        std::int64_t key;
    };
    // Rows count from 0 in the tables as they are first shown. Row 2 of the decades is the 1990s,
    // keys 3, 7 and 8, so the list has to begin with 3; row 2 of the music types is "(none)", keys
    // 7 and 8, and begins with 7.
    const Case cases[] = {
        {"artists", 1, AlbumSelection::equalTo(Field::Artist, QStringLiteral("Nina Simone")), 40},
        {"musicTypes", 2, AlbumSelection::missing(Field::MusicType), 7},
        {"decades", 2, AlbumSelection::between(Field::YearRecorded, 1990, 1999), 3},
    };
    for (const Case& c : cases) {
        QTableWidget* table = w->panel(QString::fromLatin1(c.panel))->table();
        // The item's rectangle is in the coordinates of the viewport, so the click has to go to
        // the viewport and not to the table around it.
        const QRect cell = table->visualItemRect(table->item(c.row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(chosen.size(), 1) << c.panel;
        // Taking the signal out empties the spy, which lets the next round expect exactly one
        // again.
        EXPECT_EQ(chosen.takeFirst().at(0).value<AlbumSelection>(), c.which) << c.panel;
        // The list shows as many albums as the row counts, the first of them first.
        BrowseWindow* list = window->browseWindow();
        ASSERT_NE(list, nullptr) << c.panel;
        // The list may still be reading after the click; its number of matches and first key are
        // compared only once that is over.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->model()->isReading(); }, 10000));
        EXPECT_EQ(list->model()->matchesFound(), table->item(c.row, 1)->text().toLongLong())
            << c.panel;
        EXPECT_EQ(list->model()->keyAt(0), c.key) << c.panel;
    }
    // A click on a bar says the same as its row.
    ChartPanel* media = w->panel(QStringLiteral("mediaTypes"));
    auto* series = qobject_cast<QAbstractBarSeries*>(media->chartView()->chart()->series().at(0));
    ASSERT_NE(series, nullptr);
    // The signal is emitted by hand, so no bar has to be hit at a pixel. With three bars drawn
    // bottom up, 0 is "(none)", 1 is Compact Disc and 2 is Vinyl.
    emit series->clicked(2, series->barSets().at(0)); // drawn bottom up: the top bar is Vinyl
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).value<AlbumSelection>(),
              AlbumSelection::equalTo(Field::MediaType, QStringLiteral("Vinyl")));
    BrowseWindow* list = window->browseWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->model()->isReading(); }, 10000));
    EXPECT_EQ(list->model()->keyAt(0), 8);
}

TEST_F(StatisticsWindowTest, CountsAgainWhenActivatedAfterTheCatalogueChanged) {
    StatisticsWindow* w = open();
    ASSERT_NE(w, nullptr);
    w->refreshIfChanged();
    EXPECT_FALSE(w->counting()); // nothing changed: no count
    // The new album joins Nina Simone in yet another spelling, taking her from 2 to 3, and brings
    // a medium of its own. DAT with one album sorts below Compact Disc with two, yet above
    // "(none)", which stays last: row 2.
    test::execSql(path, "INSERT INTO Alblums (Artist, MediaType) VALUES ('nina SIMONE', 'DAT')");
    QSignalSpy shown(w, &StatisticsWindow::statisticsShown);
    // The main window is made active first, so that the next call really changes the active
    // window; activating the one that is active already would bring no event to react to.
    QApplication::setActiveWindow(window.get());
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(column(w->panel(QStringLiteral("totals")), 1).front(), QStringLiteral("8"));
    EXPECT_EQ(column(w->panel(QStringLiteral("artists")), 1).at(1), QStringLiteral("3"));
    EXPECT_EQ(column(w->panel(QStringLiteral("mediaTypes")), 0).at(2), QStringLiteral("DAT"));
}

// Opened on its own over a catalogue in the rollback journal, which another program's write
// holds: the count has to wait for it.
TEST(StatisticsWindowAlone, AWaitingCountSaysSoAndLeavesTheWindowUsable) {
    test::TempCurrentDir dir;
    const QString path = dir.file(QStringLiteral("Cratewise Data.cwf"));
    createCatalogueFile(path);
    test::execSql(path, test::kMixedRows);
    RecordingWindowServices services;
    StatisticsWindow w(services, path);
    w.show();
    QSignalSpy shown(&w, &StatisticsWindow::statisticsShown);
    ASSERT_TRUE(shown.wait(10000));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    // With a rollback journal an exclusive transaction shuts out readers as well. In write-ahead
    // logging they would read on, and the count would have nothing to wait for.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    w.findChild<QAction*>(QStringLiteral("actionRefresh"))->trigger();
    auto* busy = w.findChild<QProgressBar*>();
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return busy->isVisible(); }, 1500));
    EXPECT_TRUE(w.counting());
    w.tabs()->setCurrentIndex(2); // the window answers meanwhile
    EXPECT_EQ(w.tabs()->currentIndex(), 2);
    // The commit releases the lock, so the waiting count can go on and finds the new row: 7 + 1 =
    // 8 albums.
    ASSERT_EQ(sqlite3_exec(other, "INSERT INTO Alblums (Artist) VALUES ('Late'); COMMIT", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    // The spy has been listening since the first count, so the refreshed one is its second signal.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, 10000));
    EXPECT_FALSE(busy->isVisible());
    const QTableWidget* totals = w.panel(QStringLiteral("totals"))->table();
    EXPECT_EQ(totals->item(0, 1)->text(), QStringLiteral("8"));
    // Waiting for the lock is no error: no message box may have come up.
    EXPECT_TRUE(services.boxes().isEmpty());
}

TEST_F(StatisticsWindowTest, SavesTheChartAsPngOrSvg) {
    StatisticsWindow* w = open();
    ASSERT_NE(w, nullptr);
    w->tabs()->setCurrentIndex(1);
    // The tab and the focused table settle which chart the actions work on; the title checked
    // below is that of this panel.
    w->panel(QStringLiteral("mediaTypes"))->table()->setFocus();
    const QString png = dir.file(QStringLiteral("media.png"));
    const QString svg = dir.file(QStringLiteral("media.svg"));
    // The answer to the file dialog is queued before the action asks for it. The two rounds differ
    // only in the suffix of the name, and that alone has to decide between PNG and SVG.
    services.queueSaveFile(png);
    trigger(w, "actionSaveChart");
    services.queueSaveFile(svg);
    trigger(w, "actionSaveChart");
    EXPECT_TRUE(services.boxes().isEmpty());
    ASSERT_EQ(services.saveRequests().size(), 2);
    EXPECT_TRUE(services.saveRequests().front().suggestedPath.endsWith(
        QStringLiteral("Albums by Media Type.png")));
    const QImage image(png);
    EXPECT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 320);
    const QByteArray drawing = test::readAll(svg);
    EXPECT_TRUE(drawing.contains("<svg")) << drawing.left(200).toStdString();
    EXPECT_TRUE(drawing.contains("Albums by Media Type"));
    EXPECT_TRUE(drawing.contains("Vinyl"));
    EXPECT_TRUE(QSvgRenderer(svg).isValid()); // a viewer can draw it

    // A folder that cannot be written is said, with the file's name.
    services.queueSaveFile(dir.file(QStringLiteral("no such folder/media.png")));
    trigger(w, "actionSaveChart");
    // The two saves before left no box, so this one belongs to the failed save. Only the start of
    // its text is compared; what follows the file name is left open.
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_TRUE(services.boxes().front().prompt.startsWith(
        QStringLiteral("Unable to save the chart as \"%1\"")
            .arg(dir.file(QStringLiteral("no such folder/media.png")))));
}

// Drawn by librsvg, what GNOME's image viewer and most others draw SVG with, not by the library
// that wrote it.
TEST_F(StatisticsWindowTest, ASavedSvgIsDrawnByAnotherRenderer) {
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (rsvg.isEmpty()) {
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed; it draws the file";
    }
    StatisticsWindow* w = open();
    ASSERT_NE(w, nullptr);
    w->tabs()->setCurrentIndex(1);
    w->panel(QStringLiteral("mediaTypes"))->table()->setFocus();
    const QString svg = dir.file(QStringLiteral("media.svg"));
    services.queueSaveFile(svg);
    trigger(w, "actionSaveChart");
    ASSERT_TRUE(services.boxes().isEmpty());

    QProcess render;
    // The white background matters for the count of inked pixels below: where the drawing leaves
    // the page transparent, the result is white and not taken for ink.
    render.start(rsvg, {QStringLiteral("--background-color=white"), QStringLiteral("-o"),
                        dir.file(QStringLiteral("drawn.png")), svg});
    ASSERT_TRUE(render.waitForFinished(30000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().constData();
    const QImage drawn(dir.file(QStringLiteral("drawn.png")));
    ASSERT_FALSE(drawn.isNull());
    // At the size it has on the screen (the millimetres written round to a pixel either way).
    const QSize onScreen = QSvgRenderer(svg).viewBox().size();
    EXPECT_NEAR(drawn.width(), onScreen.width(), 1);
    EXPECT_NEAR(drawn.height(), onScreen.height(), 1);

    // The chart fills the drawing: bars, axes and labels, not a blank page or a corner of it.
    QRect inked;
    // The rectangle starts empty and grows with each inked pixel to the box around all of them,
    // while the counter tells how densely that box is filled.
    qint64 inkedPixels = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            // A pixel is ink as soon as one channel is below 240, so white and the faintest edges
            // of smoothed lines do not count.
            if (c.red() < 240 || c.green() < 240 || c.blue() < 240) {
                inked |= QRect(x, y, 1, 1);
                ++inkedPixels;
            }
        }
    }
    EXPECT_GE(inked.width(), drawn.width() * 6 / 10);
    EXPECT_GE(inked.height(), drawn.height() * 6 / 10);
    // The two bounds catch opposite failures: under 2 percent the page is almost blank, over 90
    // percent it is almost all covered. Computing in double avoids a whole-number division, which
    // would give 0.
    const double share = double(inkedPixels) / (double(drawn.width()) * drawn.height());
    EXPECT_GT(share, 0.02);
    EXPECT_LT(share, 0.9);
}

TEST_F(StatisticsWindowTest, CopiesTheChartAsAnImageAndTheNumbersAsText) {
    StatisticsWindow* w = open();
    ASSERT_NE(w, nullptr);
    w->tabs()->setCurrentIndex(1);
    w->panel(QStringLiteral("mediaTypes"))->table()->setFocus();
    const QString numbers = QStringLiteral("Media Type\tAlbums\nVinyl\t3\nCompact Disc\t2\n"
                                           "(none)\t2\n");
    trigger(w, "actionCopyChart");
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->hasImage());
    EXPECT_FALSE(qvariant_cast<QImage>(copied->imageData()).isNull());
    EXPECT_EQ(copied->text(), numbers);
    // The first copy has already put the same text on the clipboard. Without clearing it, the
    // check below would pass even if the second action did nothing.
    QApplication::clipboard()->clear();
    trigger(w, "actionCopyNumbers");
    EXPECT_EQ(QApplication::clipboard()->text(), numbers);
}

TEST_F(StatisticsWindowTest, APrinterThatRefusesTheJobIsSaid) {
    StatisticsWindow* w = open();
    ASSERT_NE(w, nullptr);
    auto refusing = std::make_unique<FailingPrinter>(
        QStringLiteral("The printer \"Office\" did not take the job: not accepting jobs"));
    // The services take over the printer, so a plain pointer is kept to ask it for its attempts
    // later; it must not be used once they let go of it.
    FailingPrinter* printer = refusing.get();
    services.setPrinter(std::move(refusing));
    services.queuePrintChoice(PrintChoice{});
    trigger(w, "actionPrintChart");
    EXPECT_EQ(printer->attempts(), 1);
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_EQ(services.boxes().front().prompt,
              QStringLiteral("Unable to print the chart: The printer \"Office\" did not take the "
                             "job: not accepting jobs"));
    EXPECT_EQ(services.boxes().front().title, QStringLiteral("Collection Statistics"));
    // The pointer must be back to normal after a failed job too, not only after a good one.
    EXPECT_EQ(services.pointerChanges().back(), int(PointerDefault));

    // Printed to a file instead: a PDF, and nothing goes to the printer.
    PrintChoice toFile;
    toFile.outputFile = dir.file(QStringLiteral("totals.pdf"));
    services.queuePrintChoice(toFile);
    trigger(w, "actionPrintChart");
    // Still the one attempt from before: the job for the file went past the printer, which would
    // have refused it.
    EXPECT_EQ(printer->attempts(), 1);
    EXPECT_TRUE(test::readAll(toFile.outputFile).startsWith("%PDF"));
}

TEST_F(StatisticsWindowTest, AChartBuiltWhenItsTabIsFirstShownDrawsTheCountedNumbers) {
    StatisticsWindow* w = open();
    ASSERT_NE(w, nullptr);
    // Reads the first bar set back to front, so the result runs from the top bar down like the
    // rows of the table. If the series is not a bar series or holds no set, the list is empty and
    // the comparison fails without a crash.
    auto barsOf = [](ChartPanel* p) {
        QStringList out;
        auto* series = qobject_cast<QAbstractBarSeries*>(p->chartView()->chart()->series().at(0));
        const QBarSet* set = series ? series->barSets().value(0) : nullptr;
        for (int i = 0; set && i < set->count(); ++i) {
            out.prepend(QString::number(set->at(i))); // drawn bottom up
        }
        return out;
    };
    ChartPanel* artists = w->panel(QStringLiteral("artists"));
    ASSERT_NE(artists, nullptr);
    // Searched for among the children rather than asked of the panel, so that the check itself
    // cannot cause the chart to be built.
    EXPECT_EQ(artists->findChild<QChartView*>(), nullptr); // its tab not looked at yet
    // The tab is found by the panel it holds, so the test does not depend on the order of the
    // tabs.
    for (int tab = 0; tab < w->tabs()->count(); ++tab) {
        if (w->tabs()->widget(tab)->isAncestorOf(artists)) {
            w->tabs()->setCurrentIndex(tab);
        }
    }
    const auto* view = artists->findChild<QChartView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(barsOf(artists), column(artists, 1));
    // A chart never shown is built to be saved, with the same numbers.
    ChartPanel* value = w->panel(QStringLiteral("valueByMedia"));
    EXPECT_FALSE(value->chartImage().isNull());
    // The bars hold plain numbers, so they read "-1.5" and "3" where the table writes "-1.50" and
    // "3.00".
    EXPECT_EQ(barsOf(value), (QStringList{"-1.5", "19.75", "3"}));

    // A recount redraws the charts already built.
    test::execSql(path, "UPDATE Alblums SET Artist = 'Nina Simone' WHERE Artist <> '';");
    // The spy is made before the refresh, so the signal cannot slip by between the two.
    QSignalSpy shown(w, &StatisticsWindow::statisticsShown);
    w->refreshIfChanged();
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(column(artists, 1), (QStringList{"5", "2"}));
    EXPECT_EQ(barsOf(artists), column(artists, 1));
}

TEST_F(StatisticsWindowTest, NothingOverlapsAtTheSmallestSizeInEitherPalette) {
    StatisticsWindow* w = open();
    ASSERT_NE(w, nullptr);
    for (const bool dark : {false, true}) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        w->setPalette(palette);
        w->resize(w->minimumSize());
        for (int tab = 0; tab < w->tabs()->count(); ++tab) {
            w->tabs()->setCurrentIndex(tab);
            // Lets the pending resize and layout happen first; without it the geometry below could
            // still be that of the size before.
            QCoreApplication::processEvents();
            // Only the panels of the tab in front are measured, since a page that is not shown
            // need not have been laid out for the new size.
            for (ChartPanel* p : w->tabs()->currentWidget()->findChildren<ChartPanel*>()) {
                EXPECT_FALSE(p->chartView()->geometry().intersects(p->table()->geometry()))
                    << p->objectName().toStdString();
                EXPECT_GE(p->chartView()->width(), 320) << p->objectName().toStdString();
                EXPECT_EQ(p->chartView()->chart()->theme(),
                          dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
            }
        }
    }
}

} // namespace
} // namespace cw
