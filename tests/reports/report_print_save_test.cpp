// Printing a report and saving it as PDF from its window, through the window services' print
// and save dialogs and printer: what is printed or saved, and what the user is told when it
// cannot be.
#include "report_fixture.h"
#include "reports/report_control.h"
#include "reports/report_layout.h"
#include "reports/report_output_window.h"
#include "services/window_printer.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include "qt_printers.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace cw {
namespace {

using test::Album;

// Every 5,000th artist is written in Japanese, so a long report has some on pages far apart.
const QString kJapaneseArtist = QStringLiteral("坂本龍一");

// The Japanese name falls on i = 4999, 9999 and so on: a catalogue of 30,000 has six of them, the
// last at 29,999, and one of fewer than 5,000 has none. The long report's test counts on those
// six.
std::vector<Album> albums(int count) {
    std::vector<Album> out;
    for (int i = 0; i < count; ++i) {
        out.push_back({i % 5000 == 4999 ? kJapaneseArtist : QStringLiteral("Artist %1").arg(i % 7),
                       QStringLiteral("Title %1").arg(i),
                       QStringLiteral("L%1").arg(i),
                       "Vinyl",
                       "Jazz",
                       "$5.00",
                       1970 + i % 50,
                       {}});
    }
    return out;
}

// What a tool of poppler's says of a PDF: its standard output, and its errors.
struct ToolOutput {
    QString out;
    QString errors;
    // Stays at -1 when the tool was not run, so a check for 0 fails then as well.
    int exitCode = -1;
};
// A tool that is not installed gives empty output and an error naming it, which the tests print
// when they fail. A run may take up to two minutes, as the long report has hundreds of pages.
ToolOutput poppler(const char* tool, const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(QLatin1String(tool));
    if (program.isEmpty()) {
        return ToolOutput{QString(), QStringLiteral("%1 is not installed").arg(tool), -1};
    }
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(120000);
    return ToolOutput{QString::fromUtf8(p.readAllStandardOutput()),
                      QString::fromUtf8(p.readAllStandardError()), p.exitCode()};
}

int pdfinfoPages(const QString& pdf) {
    const ToolOutput info = poppler("pdfinfo", {pdf});
    const qsizetype at = info.out.indexOf(QStringLiteral("Pages:"));
    // Skips the six characters of "Pages:", takes the rest of that line and trims it, so "Pages:
    // 12" gives 12. Without such a line the result is -1, which no real page count equals.
    return at < 0 ? -1 : info.out.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

class ReportPrintSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        catalogue_ = dir_.filePath(QStringLiteral("Cratewise Data.cwf"));
    }
    // The file name picks the shipped definition, by artist unless a test asks for another.
    ReportOutputWindow* open(int count, const char* file = "cw data screen by artist.rpt") {
        test::makeCatalogue(catalogue_, albums(count));
        control_ = std::make_unique<ReportControl>(
            services_,
            ReportControl::Settings{QLatin1String(file), test::shippedReportFolder(),
                                    QStringLiteral("Out"), 100, 100, 490, 300},
            [this] { return catalogue_; }, &parent_);
        ReportOutputWindow* w = control_->run();
        EXPECT_NE(w, nullptr);
        if (w) {
            // The page count has to be final before a test compares it with a file, so this waits
            // for the layout to be complete and then lets the window handle the events still
            // queued.
            w->reportLayout().waitUntilLaidOut();
            QCoreApplication::processEvents();
        }
        return w;
    }
    void trigger(ReportOutputWindow& w, const char* action) {
        // The name must be that of an action in the window, as the result of the search is used
        // directly.
        w.findChild<QAction*>(QLatin1String(action))->trigger();
    }

    QTemporaryDir dir_;
    QString catalogue_;
    RecordingWindowServices services_;
    QWidget parent_;
    // Declared last and so destroyed first, while the recorder, the path and the parent widget it
    // was given still exist.
    std::unique_ptr<ReportControl> control_;
};

TEST_F(ReportPrintSave, SaveAsPdfAsksWhereAndSavesEveryPage) {
    ReportOutputWindow* w = open(150);
    ASSERT_NE(w, nullptr);
    const QString pdf = dir_.filePath(QStringLiteral("chosen.pdf"));
    // The answer must be queued before the key is pressed, because the save dialog is answered
    // from the queue while the key press is still being handled.
    services_.queueSaveFile(pdf);
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(services_.saveRequests().size(), 1);
    const auto& asked = services_.saveRequests().front();
    EXPECT_EQ(asked.title, QStringLiteral("Save Report as PDF"));
    // The suggestion is the report's title with ".pdf" in the user's home folder, not the
    // definition's file name.
    EXPECT_EQ(asked.suggestedPath, QDir::home().filePath(QStringLiteral("Albums by Artist.pdf")));
    EXPECT_EQ(asked.filter, QStringLiteral("PDF files (*.pdf)"));
    EXPECT_TRUE(services_.boxes().isEmpty());
    EXPECT_EQ(test::pdfPageCount(pdf), w->pageCount());

    // Cancelled: nothing is written, nothing said.
    trigger(*w, "actionSaveAsPdf");
    // The first save used up the single queued answer, so this request found none, which counts as
    // a cancelled dialog.
    EXPECT_EQ(services_.saveRequests().size(), 2);
    EXPECT_TRUE(services_.boxes().isEmpty());
}

// Many pages are drawn in parts side by side and joined: the file is one sound PDF with every
// page in order, its text readable.
TEST_F(ReportPrintSave, ALongReportSavedInPartsIsOneSoundPdf) {
    // By title, each album is one row with its artist, so the Japanese name appears once for each
    // album that has it.
    ReportOutputWindow* w = open(30000, "cw datascreen by title.rpt");
    ASSERT_NE(w, nullptr);
    ASSERT_GE(w->pageCount(), 500);
    const QString pdf = dir_.filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(w->savePdf(pdf));
    EXPECT_TRUE(services_.boxes().isEmpty());
    EXPECT_EQ(test::pdfPageCount(pdf), w->pageCount());
    const ToolOutput text = poppler("pdftotext", {QStringLiteral("-layout"), pdf, "-"});
    ASSERT_EQ(text.exitCode, 0) << text.errors.toStdString();
    // Poppler's tools can end with 0 and still complain about a damaged file on standard error, so
    // both are checked.
    EXPECT_TRUE(text.errors.isEmpty()) << text.errors.toStdString();
    // pdftotext ends each page with a form feed; skipping empty parts drops the piece after the
    // last one, so the list has one entry for each page with text.
    const QStringList pages = text.out.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), w->pageCount());
    // The first two pages, two from the middle and the last: parts joined in the wrong order would
    // show as a page number that does not match its place. The index counts from 0, the printed
    // number from 1.
    for (int p : {0, 1, w->pageCount() / 3, w->pageCount() / 2, w->pageCount() - 1}) {
        EXPECT_TRUE(
            pages.at(p).contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(w->pageCount())))
            << "page " << p + 1;
        EXPECT_TRUE(pages.at(p).contains(QStringLiteral("Albums by Title"))) << "page " << p + 1;
    }
    EXPECT_TRUE(pages.back().contains(QStringLiteral("Albums in all: 30,000")));
    // Text in a fallback font is kept in every part.
    EXPECT_EQ(text.out.count(kJapaneseArtist), 6);
    // A second tool reads the page count from the document's structure, independently of the text,
    // and must find nothing to complain about.
    EXPECT_EQ(pdfinfoPages(pdf), w->pageCount());
    EXPECT_TRUE(poppler("pdfinfo", {pdf}).errors.isEmpty());
}

TEST_F(ReportPrintSave, ACancelledSaveLeavesTheFileAsItWas) {
    ReportOutputWindow* w = open(150);
    ASSERT_NE(w, nullptr);
    const QString pdf = dir_.filePath(QStringLiteral("kept.pdf"));
    // The file exists beforehand, so the test can tell a file left alone from one emptied,
    // replaced or removed.
    test::writeAll(pdf, "what was there");
    // Cancel is pressed as soon as the save shows its progress.
    QTimer::singleShot(0, w, [w] {
        for (QProgressDialog* progress : w->findChildren<QProgressDialog*>()) {
            progress->cancel();
        }
    });
    // The timer had to be set before this call, which returns when the save is over; it fires
    // while the save handles events. The result is false as for a failure, but without a box,
    // since the user knows about the cancel.
    EXPECT_FALSE(w->savePdf(pdf));
    EXPECT_TRUE(services_.boxes().isEmpty());
    EXPECT_EQ(test::readAll(pdf), QByteArray("what was there"));
    // The pattern ends in a star, so a partly written file beside the real one, named after it
    // with something added, would be found too.
    EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral("kept.pdf*")}, QDir::Files),
              QStringList{QStringLiteral("kept.pdf")});
}

// Root may write anywhere but on a file system mounted read-only; others are kept out of a
// folder by its permissions.
class ReadOnlyFolder {
public:
    // Permissions do not hold root back, so root gets an empty read-only file system mounted over
    // the folder. Mounting can be refused, in a container for instance; ready() is then false and
    // the test skips.
    explicit ReadOnlyFolder(const QString& path) : path_(path) {
        QDir().mkpath(path);
        if (::geteuid() == 0) {
            mounted_ = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_RDONLY,
                               "size=64k") == 0;
        } else {
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            mounted_ = true;
        }
    }
    // Undone before the fixture removes its temporary folder, since a folder with a file system
    // mounted on it cannot be removed.
    ~ReadOnlyFolder() {
        if (::geteuid() == 0) {
            ::umount(QFile::encodeName(path_).constData());
        } else {
            QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner);
        }
    }
    bool ready() const { return mounted_; }

private:
    QString path_;
    bool mounted_ = false;
};

TEST_F(ReportPrintSave, ASaveIntoAReadOnlyFolderSaysWhyNamingTheFile) {
    ReportOutputWindow* w = open(5);
    ASSERT_NE(w, nullptr);
    const QString folder = dir_.filePath(QStringLiteral("read-only"));
    // Made after the report was opened and for a folder below the catalogue's, so the save is the
    // one step it can stop.
    const ReadOnlyFolder readOnly(folder);
    if (!readOnly.ready()) {
        GTEST_SKIP() << "no read-only folder can be made here";
    }
    const QString pdf = QDir(folder).filePath(QStringLiteral("report.pdf"));
    services_.queueSaveFile(pdf);
    trigger(*w, "actionSaveAsPdf");
    ASSERT_EQ(services_.boxes().size(), 1);
    const QString prompt = services_.boxes().front().prompt;
    // The reason depends on how the folder was closed: a read-only mount and lacking permissions
    // give different system errors.
    EXPECT_EQ(prompt, QStringLiteral("The report cannot be saved as \"%1\": %2.")
                          .arg(pdf, ::geteuid() == 0 ? QStringLiteral("read-only file system")
                                                     : QStringLiteral("permission denied")));
    EXPECT_EQ(services_.boxes().front().style, int(MsgExclamation));
    EXPECT_EQ(services_.boxes().front().title, QStringLiteral("Cratewise 1.0"));
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(ReportPrintSave, PrintSendsTheChosenPagesToThePrinterTheUserChose) {
    ReportOutputWindow* w = open(150);
    ASSERT_NE(w, nullptr);
    ASSERT_GE(w->pageCount(), 4);
    const QString printed = dir_.filePath(QStringLiteral("printed.pdf"));
    // The job ends up in a PDF file, so its pages can be counted and read.
    services_.setPrinter(makePdfPrinter(printed));
    // Pages count from 0 here but from 1 in the print request, so the dialog must be told that the
    // current page is 3.
    w->setCurrentPage(2);
    PrintChoice choice;
    choice.printer = QStringLiteral("Office");
    choice.firstPage = 2;
    choice.lastPage = 3;
    choice.copies = 2;
    services_.queuePrintChoice(choice);
    QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);

    EXPECT_TRUE(services_.boxes().isEmpty());
    ASSERT_EQ(services_.printRequests().size(), 1);
    const PrintRequest& asked = services_.printRequests().front();
    EXPECT_EQ(asked.pageCount, w->pageCount());
    EXPECT_EQ(asked.currentPage, 3);
    EXPECT_EQ(asked.documentName, QStringLiteral("Albums by Artist"));
    ASSERT_EQ(services_.printJobs().size(), 1);
    EXPECT_EQ(services_.printJobs().front().printer, QStringLiteral("Office"));
    EXPECT_EQ(services_.printJobs().front().title, QStringLiteral("Albums by Artist"));
    EXPECT_EQ(services_.printJobs().front().copies, 2);
    // Pages 2 to 3 make two pages in the file although two copies were asked for: the number of
    // copies goes along with the job, and the pages are not drawn twice.
    EXPECT_EQ(test::pdfPageCount(printed), 2);
    const ToolOutput text = poppler("pdftotext", {printed, "-"});
    EXPECT_TRUE(text.out.contains(QStringLiteral("Page 2 of %1").arg(w->pageCount())));
    EXPECT_TRUE(text.out.contains(QStringLiteral("Page 3 of %1").arg(w->pageCount())));
    EXPECT_EQ(services_.pointerChanges().back(), int(PointerDefault));
}

TEST_F(ReportPrintSave, APrinterThatRefusesTheJobIsSaidToHaveFailed) {
    ReportOutputWindow* w = open(40);
    ASSERT_NE(w, nullptr);
    auto refusing = std::make_unique<FailingPrinter>(
        QStringLiteral("The printer \"Office\" did not take the job: not accepting jobs"));
    // The recorder takes over the printer on the next line, so a plain pointer is kept for asking
    // about the attempts.
    FailingPrinter* printer = refusing.get();
    services_.setPrinter(std::move(refusing));
    // A choice with its defaults left alone still counts as an accepted dialog; with an empty
    // queue the dialog would be cancelled.
    services_.queuePrintChoice(PrintChoice{});
    trigger(*w, "actionPrint");
    // One attempt shows that the job reached the printer and was not tried again after the
    // refusal.
    EXPECT_EQ(printer->attempts(), 1);
    ASSERT_EQ(services_.boxes().size(), 1);
    EXPECT_EQ(services_.boxes().front().prompt,
              QStringLiteral("Unable to print the report: The printer \"Office\" did not take "
                             "the job: not accepting jobs"));
    EXPECT_EQ(services_.boxes().front().style, int(MsgExclamation));
    EXPECT_EQ(services_.boxes().front().title, QStringLiteral("Cratewise 1.0"));
    EXPECT_EQ(services_.pointerChanges().back(), int(PointerDefault));
    EXPECT_TRUE(w->isVisible());
}

TEST_F(ReportPrintSave, ACancelledPrintDialogPrintsNothing) {
    ReportOutputWindow* w = open(40);
    ASSERT_NE(w, nullptr);
    // A printer that fails makes a mistake visible: a job sent in spite of the cancel would raise
    // the attempts.
    auto failing = std::make_unique<FailingPrinter>();
    FailingPrinter* printer = failing.get();
    services_.setPrinter(std::move(failing));
    // No choice is queued, so the dialog is asked for once and comes back cancelled.
    trigger(*w, "actionPrint");
    EXPECT_EQ(services_.printRequests().size(), 1);
    EXPECT_EQ(printer->attempts(), 0);
    EXPECT_TRUE(services_.boxes().isEmpty());
}

TEST_F(ReportPrintSave, PrintingToAFileSavesThePages) {
    ReportOutputWindow* w = open(150);
    ASSERT_NE(w, nullptr);
    auto failing = std::make_unique<FailingPrinter>();
    FailingPrinter* printer = failing.get();
    services_.setPrinter(std::move(failing));
    PrintChoice choice;
    // With an output file set, the pages go there and the printer is left out, which is why a
    // failing one does no harm and records no attempt.
    choice.outputFile = dir_.filePath(QStringLiteral("to file.pdf"));
    choice.firstPage = 1;
    choice.lastPage = 2;
    services_.queuePrintChoice(choice);
    trigger(*w, "actionPrint");
    EXPECT_TRUE(services_.boxes().isEmpty());
    EXPECT_EQ(printer->attempts(), 0);
    EXPECT_EQ(test::pdfPageCount(choice.outputFile), 2);
}

} // namespace
} // namespace cw
