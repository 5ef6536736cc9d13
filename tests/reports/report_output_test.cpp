/*
 * Runs reports against generated catalogues and checks the windows, messages, PDF files and
 * printed pages that come out. A test writes albums into a temporary folder, runs a report from
 * the main window's menu or through a ReportControl, and finds the resulting ReportOutputWindow
 * among the parent widget's children. Message boxes and pointer changes land in a
 * RecordingWindowServices, where the tests read them back. The catalogue has to be written before
 * the run, since a run reads it there and then and its window keeps those rows.
 */
#include "main_window/frm_data_ent.h"
#include "report_fixture.h"
#include "reports/report_control.h"
#include "reports/report_output_window.h"
#include "reports/report_page_view.h"
#include "services/install_paths.h"
#include "store/sqlite_database.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include "qt_printers.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace cw {
namespace {

using test::Album;

// Artist names repeat every seven albums while titles stay distinct, so a report by artist has
// groups to form: with 12 albums, Artist 0 to Artist 4 get two each, Artist 5 and Artist 6 one
// each. Years run from 1970 to 2019 and then start again.
std::vector<Album> someAlbums(int count) {
    std::vector<Album> albums;
    for (int i = 0; i < count; ++i) {
        albums.push_back({QStringLiteral("Artist %1").arg(i % 7),
                          QStringLiteral("Title %1").arg(i),
                          QStringLiteral("L%1").arg(i),
                          "Vinyl",
                          "Jazz",
                          "$5.00",
                          1970 + i % 50,
                          {}});
    }
    return albums;
}

// The search stops at direct children, so a window counts here if it was made a child of this very
// widget; one nested deeper is not found.
QList<ReportOutputWindow*> outputWindows(QWidget& parent) {
    return parent.findChildren<ReportOutputWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

// The "-" sends pdftotext's result to standard output, and -layout keeps columns where the page
// has them. An empty result can mean a tool that is not installed as well as a file without text,
// so the caller checks for it before it looks for words.
QString pdfText(const QString& pdf) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        return QString();
    }
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each test gets a folder, a recorder and a parent widget of its own, so the box count starts at
// zero and windows of other tests are not found.
class ReportWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Just a path so far: no file exists until a test calls makeCatalogue, and the test of a
        // missing catalogue relies on that.
        catalogue_ = dir_.filePath(QStringLiteral("Cratewise Data.cwf"));
    }
    // A control like Report1 over a definition folder of the test's own.
    std::unique_ptr<ReportControl> control(const QString& folder, const QString& file) {
        // The catalogue's path is handed over as a function that reads catalogue_ through this, so
        // the control must not outlive the fixture.
        return std::make_unique<ReportControl>(
            services_,
            ReportControl::Settings{file, folder, QStringLiteral("Out"), 100, 100, 490, 300},
            [this] { return catalogue_; }, &parent_);
    }

    // Members are destroyed from the last to the first: parent_ goes first and takes the output
    // windows still open with it, while the recorder and the folder are still there. Keep parent_
    // at the end.
    QTemporaryDir dir_;
    QString catalogue_;
    RecordingWindowServices services_;
    QWidget parent_;
};

TEST_F(ReportWindows, TheMainWindowHoldsBothControlsWithTheirSettings) {
    // An empty catalogue will do, as this test reads the controls' settings and runs nothing.
    test::makeCatalogue(catalogue_, {});
    frmDataEnt window(services_, catalogue_);
    const QString folder = QDir(installFolder()).filePath(QStringLiteral("report"));
    struct Expected {
        ReportControl* control;
        const char* objectName;
        const char* file;
        QString title;
    };
    // The first title ends in a space and the second is empty; both are compared exactly, so a
    // trimmed title or a default one fails.
    for (const Expected& e :
         {Expected{window.Report1(), "Report1", "cw data screen by artist.rpt",
                   QStringLiteral("Cratewise Report Output ")},
          Expected{window.rptReport2(), "rptReport2", "cw datascreen by title.rpt", QString()}}) {
        // Stops the test before the lines below follow a null pointer.
        ASSERT_NE(e.control, nullptr);
        EXPECT_EQ(e.control->objectName(), QLatin1String(e.objectName));
        EXPECT_EQ(e.control->reportFileName(), QLatin1String(e.file));
        EXPECT_EQ(e.control->reportFolder(), folder);
        EXPECT_TRUE(QFile::exists(e.control->reportFilePath())) << e.file;
        EXPECT_EQ(e.control->windowTitle(), e.title);
        EXPECT_EQ(QRect(e.control->windowLeft(), e.control->windowTop(), e.control->windowWidth(),
                        e.control->windowHeight()),
                  QRect(100, 100, 490, 300));
        EXPECT_EQ(e.control->dataSource(), catalogue_);
    }
}

TEST_F(ReportWindows, ReportByArtistOpensTheTitledOutputWindow) {
    test::makeCatalogue(catalogue_, someAlbums(12));
    frmDataEnt window(services_, catalogue_);
    window.action("mnuReportByArtist")->trigger();
    EXPECT_TRUE(services_.boxes().isEmpty()) << services_.boxes().value(0).prompt.toStdString();
    const auto windows = outputWindows(window);
    ASSERT_EQ(windows.size(), 1);
    ReportOutputWindow* out = windows.front();
    EXPECT_EQ(out->windowTitle(), QStringLiteral("Cratewise Report Output "));
    EXPECT_TRUE(out->isVisible());
    EXPECT_TRUE(out->isWindow());
    // The window stands at twice the stored numbers: left and top 100 become 200, width 490
    // becomes 980 and height 300 becomes 600.
    EXPECT_EQ(out->geometry(), QRect(200, 200, 980, 600));
    EXPECT_EQ(out->reportLayout().definition().title, QStringLiteral("Albums by Artist"));
    EXPECT_EQ(out->reportLayout().rowCount(), 12);
    EXPECT_EQ(out->currentPage(), 0);
    // The pointer went back to the arrow.
    ASSERT_FALSE(services_.pointerChanges().isEmpty());
    EXPECT_EQ(services_.pointerChanges().back(), int(PointerDefault));
}

// A report window open when the program ends does not keep the catalogue in its log: the
// closed catalogue is one file in the rollback journal, as every SQLite tool reads it.
TEST_F(ReportWindows, EndingWithAReportOpenLeavesTheCatalogueInOneFile) {
    test::makeCatalogue(catalogue_, someAlbums(12));
    {
        // The block stands for the program's run: at its end the main window is destroyed with the
        // report window still open, and the checks after it see what is left on disk.
        frmDataEnt window(services_, catalogue_);
        ASSERT_TRUE(window.Form_Load());
        QCoreApplication::processEvents(); // the binding opens once the load handler returned
        window.action("mnuReportByArtist")->trigger();
        ASSERT_EQ(outputWindows(window).size(), 1);
    }
    // SQLite keeps its write-ahead log in a file of the catalogue's name plus "-wal"; one left
    // here would mean that the catalogue is still spread over two files.
    EXPECT_FALSE(QFile::exists(catalogue_ + "-wal"));
    Database db = Database::open(catalogue_, Database::Mode::ReadOnly);
    // Write-ahead mode is recorded in the database file itself, so a new connection would answer
    // "wal" if the catalogue had been left in it. Opening read-only keeps this check from changing
    // the mode.
    EXPECT_EQ(db.queryText("PRAGMA journal_mode"), "delete");
    EXPECT_TRUE(services_.boxes().isEmpty()) << services_.boxes().value(0).prompt.toStdString();
}

TEST_F(ReportWindows, ReportByTitleWindowHasNoTitleAtAll) {
    test::makeCatalogue(catalogue_, someAlbums(3));
    frmDataEnt window(services_, catalogue_);
    window.action("mnuReportByTitle")->trigger();
    const auto windows = outputWindows(window);
    ASSERT_EQ(windows.size(), 1);
    // The quotes in the failure message make a title of mere spaces visible.
    EXPECT_TRUE(windows.front()->windowTitle().isEmpty())
        << '"' << windows.front()->windowTitle().toStdString() << '"';
    EXPECT_EQ(windows.front()->reportLayout().definition().title,
              QStringLiteral("Albums by Title"));
}

TEST_F(ReportWindows, RunningTwiceRunsTwiceAndKeepsNothing) {
    test::makeCatalogue(catalogue_, someAlbums(2));
    frmDataEnt window(services_, catalogue_);
    window.mnuReportByTitle_Click();
    // The row goes in straight through SQL between the two runs, so the main window has no part in
    // the change and the second report can know of it only by reading the file again.
    test::execSql(catalogue_, "INSERT INTO Alblums (Artist, Title) VALUES ('New', 'Third')");
    window.mnuReportByTitle_Click();
    const auto windows = outputWindows(window);
    ASSERT_EQ(windows.size(), 2);
    // Compares addresses, not contents: each window must have a layout object of its own, or the
    // second run would change the first window's rows.
    EXPECT_NE(&windows[0]->reportLayout(), &windows[1]->reportLayout());
    // The second run read the catalogue afresh; the first is as it was.
    EXPECT_EQ(windows[0]->reportLayout().rowCount(), 2);
    EXPECT_EQ(windows[1]->reportLayout().rowCount(), 3);
}

// Whatever the system's font size, every command of the toolbar shows in the window as
// stored, none behind the toolbar's »: bands that do not fit go onto a row of their own.
TEST_F(ReportWindows, TheToolbarFitsTheWindowAtAnySystemFontSize) {
    test::makeCatalogue(catalogue_, someAlbums(3));
    // The application font belongs to the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    const QFont systemFont = QApplication::font();
    for (const int points : {9, 16, 24}) {
        SCOPED_TRACE(points);
        QFont font = systemFont;
        font.setPointSize(points);
        // Set before the run, so that the window is built and its toolbars are measured with this
        // font.
        QApplication::setFont(font);
        auto report =
            control(test::shippedReportFolder(), QStringLiteral("cw data screen by artist.rpt"));
        ReportOutputWindow* out = report->run();
        ASSERT_NE(out, nullptr);
        // Positions and visibility mean something once the window is on screen; the events handled
        // after this let pending layout work finish before anything is measured.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(out));
        QCoreApplication::processEvents();
        const auto bars = out->findChildren<QToolBar*>();
        ASSERT_FALSE(bars.isEmpty());
        QSet<int> rows;
        for (QToolBar* bar : bars) {
            // Bars side by side share one y, so the set's size is the number of rows.
            rows << bar->y();
            // This is Qt's own object name for the button that opens the commands a toolbar has no
            // room for. No such button is as good as a hidden one.
            auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
            EXPECT_TRUE(!more || !more->isVisible()) << bar->objectName().toStdString();
            for (QAction* action : bar->actions()) {
                if (action->isSeparator()) {
                    continue;
                }
                QWidget* shown = bar->widgetForAction(action);
                ASSERT_NE(shown, nullptr);
                EXPECT_TRUE(shown->isVisible()) << action->text().toStdString();
                // A widget can count as visible and still be cut off at the window's edge, so its
                // whole rectangle is brought into the window's coordinates and must lie inside.
                const QRect inWindow(shown->mapTo(out, QPoint(0, 0)), shown->size());
                EXPECT_TRUE(out->rect().contains(inWindow)) << action->text().toStdString();
            }
        }
        // At the usual size the toolbar is one row.
        if (points == 9) {
            EXPECT_EQ(rows.size(), 1);
        }
        // The parent outlives the loop, so without this the windows of earlier sizes would stay
        // open beside the next one.
        delete out;
    }
    QApplication::setFont(systemFont);
}

TEST_F(ReportWindows, AMalformedDefinitionIsReportedWithFileAndLine) {
    test::makeCatalogue(catalogue_, someAlbums(2));
    test::writeAll(dir_.filePath(QStringLiteral("bad.rpt")),
                   "format: 1\ntitle: Bad\nsort: Artist; DROP TABLE Alblums\ncolumn: Title|T|40\n");
    auto report = control(dir_.path(), QStringLiteral("bad.rpt"));
    // Setting the property to 1 runs the report just as run() does, but gives no window back, so
    // the outcome is read from the boxes and the parent's children.
    report->setAction(1);
    ASSERT_EQ(services_.boxes().size(), 1);
    const auto& box = services_.boxes().front();
    EXPECT_TRUE(box.prompt.startsWith(
        QStringLiteral("The report definition \"%1\" cannot be used: line 3: unknown field")
            .arg(dir_.filePath(QStringLiteral("bad.rpt")))))
        << box.prompt.toStdString();
    EXPECT_EQ(box.style, int(MsgExclamation));
    EXPECT_EQ(box.title, QStringLiteral("Cratewise 1.0"));
    EXPECT_TRUE(outputWindows(parent_).isEmpty());
    EXPECT_EQ(services_.pointerChanges().back(), int(PointerDefault));
}

TEST_F(ReportWindows, AMissingDefinitionIsReportedWithItsPath) {
    test::makeCatalogue(catalogue_, someAlbums(2));
    // The folder exists but holds no definition, so reading it is what fails; the catalogue is
    // there and cannot be the cause.
    auto report = control(dir_.path(), QStringLiteral("cw data screen by artist.rpt"));
    report->setAction(1);
    ASSERT_EQ(services_.boxes().size(), 1);
    EXPECT_EQ(services_.boxes().front().prompt,
              QStringLiteral("The report definition \"%1\" cannot be read: no such file or "
                             "directory.")
                  .arg(dir_.filePath(QStringLiteral("cw data screen by artist.rpt"))));
    EXPECT_EQ(services_.boxes().front().style, int(MsgExclamation));
    EXPECT_EQ(services_.boxes().front().title, QStringLiteral("Cratewise 1.0"));
    EXPECT_TRUE(outputWindows(parent_).isEmpty());
}

TEST_F(ReportWindows, AMissingCatalogueIsReportedWithItsPath) {
    auto report =
        control(test::shippedReportFolder(), QStringLiteral("cw datascreen by title.rpt"));
    // No catalogue was written. The message already carries the title from the definition, so the
    // definition is read before the catalogue is opened.
    EXPECT_EQ(report->run(), nullptr);
    ASSERT_EQ(services_.boxes().size(), 1);
    EXPECT_TRUE(services_.boxes().front().prompt.startsWith(
        QStringLiteral("The report \"Albums by Title\" cannot be run: Cannot open \"%1\"")
            .arg(catalogue_)))
        << services_.boxes().front().prompt.toStdString();
    EXPECT_FALSE(QFile::exists(catalogue_)); // a read-only run creates nothing
}

TEST_F(ReportWindows, OtherValuesOfTheRunPropertyDoNothing) {
    test::makeCatalogue(catalogue_, someAlbums(2));
    auto report =
        control(test::shippedReportFolder(), QStringLiteral("cw datascreen by title.rpt"));
    // Only 1 starts a run. The check after 0 and 2 comes before the 1, so a window opened by
    // either of them cannot be mistaken for the proper one.
    report->setAction(0);
    report->setAction(2);
    EXPECT_TRUE(outputWindows(parent_).isEmpty());
    report->setAction(1);
    EXPECT_EQ(outputWindows(parent_).size(), 1);
}

class OutputWindow : public ReportWindows {
protected:
    // Reports a null window with EXPECT because gtest's ASSERT macros need a function returning
    // void; each test therefore asserts on the result itself before using it.
    ReportOutputWindow* open(int albums) {
        test::makeCatalogue(catalogue_, someAlbums(albums));
        report_ =
            control(test::shippedReportFolder(), QStringLiteral("cw data screen by artist.rpt"));
        ReportOutputWindow* w = report_->run();
        EXPECT_NE(w, nullptr);
        return w;
    }
    // Holds the control for as long as the test uses its window. As a member of the derived class
    // it is destroyed before the fixture's recorder, path and parent widget, to which it was given
    // access.
    std::unique_ptr<ReportControl> report_;
};

TEST_F(OutputWindow, SavesEveryPageAsPdf) {
    ReportOutputWindow* w = open(150);
    ASSERT_NE(w, nullptr);
    // With 150 albums, Artist 0 to Artist 2 have 22 each and the others 21. Three pages or more
    // make it likely that a group runs over a page's end, which the "(continued)" check below
    // needs.
    ASSERT_GE(w->pageCount(), 3);
    const QString pdf = dir_.filePath(QStringLiteral("out.pdf"));
    EXPECT_TRUE(w->savePdf(pdf));
    EXPECT_TRUE(services_.boxes().isEmpty());
    EXPECT_EQ(test::pdfPageCount(pdf), w->pageCount());
    const QString text = pdfText(pdf);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext is missing (poppler-utils)";
    EXPECT_TRUE(text.contains(QStringLiteral("Albums by Artist")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of %1").arg(w->pageCount())));
    // QString::arg fills both places marked %1 with the same number, so on a report of four pages
    // this looks for "Page 4 of 4", the last page.
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %1").arg(w->pageCount())));
    EXPECT_TRUE(text.contains(QStringLiteral("Albums in all: 150")));
    EXPECT_TRUE(text.contains(QStringLiteral(" (continued)")));
}

TEST_F(OutputWindow, ASaveThatFailsSaysWhyAndLeavesNoFile) {
    ReportOutputWindow* w = open(5);
    ASSERT_NE(w, nullptr);
    // The folder is not created, so the file cannot be opened for writing.
    const QString pdf = dir_.filePath(QStringLiteral("no such folder/out.pdf"));
    EXPECT_FALSE(w->savePdf(pdf));
    ASSERT_EQ(services_.boxes().size(), 1);
    EXPECT_TRUE(services_.boxes().front().prompt.startsWith(
        QStringLiteral("The report cannot be saved as \"%1\": ").arg(pdf)));
    EXPECT_EQ(services_.boxes().front().style, int(MsgExclamation));
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(OutputWindow, PrintsTheChosenPages) {
    ReportOutputWindow* w = open(150);
    ASSERT_NE(w, nullptr);
    struct Range {
        int first, last, pages;
    };
    // Pages count from 1 and both ends are included, so 2 to 3 gives 3 - 2 + 1 = 2 pages and 2 to
    // 2 gives one. Zero for both means the whole report.
    for (const Range& r : {Range{0, 0, w->pageCount()}, Range{2, 3, 2}, Range{2, 2, 1}}) {
        QPrinter printer(QPrinter::HighResolution);
        // Output goes to a PDF file, so the test needs no printer and can count the pages
        // afterwards.
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf =
            dir_.filePath(QStringLiteral("printed %1-%2.pdf").arg(r.first).arg(r.last));
        printer.setOutputFileName(pdf);
        EXPECT_TRUE(w->printTo(printer, r.first, r.last));
        EXPECT_EQ(test::pdfPageCount(pdf), r.pages) << r.first << ".." << r.last;
    }
    EXPECT_TRUE(services_.boxes().isEmpty());
}

TEST_F(OutputWindow, KeysTurnThePagesAndZoom) {
    ReportOutputWindow* w = open(150);
    ASSERT_NE(w, nullptr);
    // currentPage() counts from 0, so the last page is one less than the count. At least 2 is
    // needed for the step to a third page further down.
    const int last = w->pageCount() - 1;
    ASSERT_GE(last, 2);
    w->activateWindow();
    // Qt matches shortcuts against the active window, so key presses sent earlier could go
    // unanswered.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto press = [&](QKeyCombination key) {
        QTest::keyClick(w, key.key(), key.keyboardModifiers());
    };
    EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("actionPreviousPage"))->isEnabled());
    press(Qt::Key_PageDown);
    EXPECT_EQ(w->currentPage(), 1);
    press(Qt::CTRL | Qt::Key_End);
    EXPECT_EQ(w->currentPage(), last);
    EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("actionNextPage"))->isEnabled());
    // At the last page the key must leave the page as it is, not wrap round to the first.
    press(Qt::Key_PageDown);
    EXPECT_EQ(w->currentPage(), last);
    press(Qt::Key_PageUp);
    EXPECT_EQ(w->currentPage(), last - 1);
    press(Qt::CTRL | Qt::Key_Home);
    EXPECT_EQ(w->currentPage(), 0);
    auto* number = w->findChild<QSpinBox*>(QStringLiteral("pageNumber"));
    ASSERT_NE(number, nullptr);
    // The box shows pages from 1 while currentPage() counts from 0, so 3 in the box is page 2
    // here, and the view must follow as well.
    number->setValue(3);
    EXPECT_EQ(w->currentPage(), 2);
    EXPECT_EQ(w->pageView()->page(), 2);

    // Starts from a known zoom: one step up gives 125, and two steps down go back through 100 to
    // 75.
    w->setZoomPercent(100);
    press(Qt::CTRL | Qt::Key_Plus);
    EXPECT_EQ(w->zoomPercent(), 125);
    press(Qt::CTRL | Qt::Key_Minus);
    press(Qt::CTRL | Qt::Key_Minus);
    EXPECT_EQ(w->zoomPercent(), 75);
    // 100% is the paper's own size on a 96-dpi screen.
    w->setZoomPercent(100);
    // 816 by 1056 pixels at 96 to the inch are 8.5 by 11 inches.
    EXPECT_EQ(w->pageView()->paperRect().size().toSize(), QSize(816, 1056));
    w->setZoomMode(ReportOutputWindow::ZoomMode::FitPage);
    EXPECT_LE(w->pageView()->height(), w->centralWidget()->height());

    // A QPointer turns null when its object is destroyed, so it can be asked after w itself may no
    // longer be used.
    QPointer<ReportOutputWindow> alive(w);
    press(Qt::Key_Escape);
    // Deferred deletions wait for an event loop, which a test body does not run, so they are
    // delivered by hand here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(OutputWindow, ThePageOnScreenShowsTheReport) {
    ReportOutputWindow* w = open(20);
    ASSERT_NE(w, nullptr);
    w->setZoomPercent(100);
    const QImage image = w->pageView()->grab().toImage();
    const QRect paper = w->pageView()->paperRect().toRect();
    // Ink on the paper, in the header band and in the body: the page was painted.
    auto inkIn = [&](QRect r) {
        int dark = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                dark += qGray(image.pixel(x, y)) < 128;
            }
        }
        return dark;
    };
    EXPECT_GT(inkIn(QRect(paper.left() + 48, paper.top() + 48, 300, 40)), 20);
    // The areas hold 12,000 and 180,000 pixels, so the limits of 20 and 200 tell a painted page
    // from a blank one without depending on the font's exact shapes.
    EXPECT_GT(inkIn(QRect(paper.left() + 48, paper.top() + 120, 600, 300)), 200);
    // A point near the paper's corner must be pure white, which shows that the dark pixels counted
    // above are not just a dark background.
    EXPECT_EQ(qGray(image.pixel(paper.left() + 10, paper.top() + 10)), 255);
}

// Under X11 (Xvfb) the title the window manager is given is checked too: Qt would put the
// program's name in an untitled window's title bar. Elsewhere there is no title bar to read.
class ReportNativeTitle : public ReportWindows {};

TEST_F(ReportNativeTitle, TheWindowManagerShowsExactlyTheStoredTitle) {
    // winId() is a window number that xdotool understands only under X11, so other platforms skip;
    // under X11 a lacking xdotool is a failure.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs X11; ctest runs this under xvfb-run";
    }
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    ASSERT_FALSE(xdotool.isEmpty()) << "xdotool is missing";
    test::makeCatalogue(catalogue_, someAlbums(2));
    for (const QString& title : {QString(), QStringLiteral("Cratewise Report Output ")}) {
        ReportControl report(
            services_,
            {QStringLiteral("cw datascreen by title.rpt"), test::shippedReportFolder(), title, 100,
             100, 490, 300},
            [this] { return catalogue_; }, &parent_);
        ReportOutputWindow* w = report.run();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QProcess p;
        p.start(xdotool, {QStringLiteral("getwindowname"), QString::number(w->winId())});
        ASSERT_TRUE(p.waitForFinished(10000));
        // xdotool ends the name with a line break. The output is not trimmed, so the space at the
        // end of the second title counts, and the empty title must give the line break alone.
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), title + QLatin1Char('\n'));
        w->close();
    }
}

} // namespace
} // namespace cw
