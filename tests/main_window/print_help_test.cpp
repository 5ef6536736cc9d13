// Printing the current record (menu, Ctrl+P, toolbar) and the help window with its document.
#include "main_window/common_dialog.h"
#include "main_window/frm_data_ent.h"
#include "main_window/help_window.h"
#include "services/install_paths.h"
#include "services/limited_text_edit.h"
#include "services/window_printer.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace cw {
namespace {

// No CUPS server is reachable from these tests, so the real default printer is "none"
// whatever the machine has set up. Must be in place before the first QPrinter is made.
class NoCupsServer : public ::testing::Environment {
public:
    void SetUp() override {
        // The socket's folder is never created here, so a connection to it fails, and the process
        // id keeps the path apart from those of other runs.
        qputenv("CUPS_SERVER", QDir::temp()
                                   .filePath(QStringLiteral("cratewise-no-cupsd-%1/cups.sock")
                                                 .arg(QCoreApplication::applicationPid()))
                                   .toLocal8Bit());
        // Either variable could name a default destination by itself, so both have to go.
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
    }
};
// The environment has to be registered before the tests are run, so the call sits in the
// initialiser of a global variable. GoogleTest owns the object and deletes it; the pointer serves
// only to make the call.
[[maybe_unused]] ::testing::Environment* const kNoCupsServer =
    ::testing::AddGlobalTestEnvironment(new NoCupsServer);

class MainWindowTest : public ::testing::Test {
protected:
    // Shortcuts and hasFocus() work only in the active window, so SetUp waits for that before it
    // puts the focus in field 1. If the wait fails, the test body does not run.
    void SetUp() override {
        window_ = std::make_unique<frmDataEnt>(services_, dir_.file("Cratewise Data.cwf"));
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        window_->lineField(1)->setFocus();
    }

    frmDataEnt& window() { return *window_; }

    // Each field gets a different text, so a value lost or moved to another field shows in
    // shownValues(). The notes hold a line break and the artist a letter outside ASCII.
    void fillRecord() {
        window().lineField(1)->setText(QStringLiteral("Björk"));
        window().lineField(2)->setText(QStringLiteral("Debut"));
        window().lineField(3)->setText(QStringLiteral("One Little Indian"));
        window().cboMedium()->setEditText(QStringLiteral("Compact Disc"));
        window().cboMusicType()->setEditText(QStringLiteral("Dance"));
        window().lineField(6)->setText(QStringLiteral("$12.50"));
        window().lineField(7)->setText(QStringLiteral("1993"));
        window().lineField(8)->setText(QStringLiteral("12/16/1996"));
        window().notesField()->setPlainText(QStringLiteral("First solo album.\nSigned."));
    }

    // The texts come in a fixed order, so two lists taken before and after a print can be compared
    // directly.
    QStringList shownValues() {
        QStringList values;
        for (int n : {1, 2, 3, 6, 7, 8}) {
            values << window().lineField(n)->text();
        }
        values << window().cboMedium()->currentText() << window().cboMusicType()->currentText()
               << window().notesField()->toPlainText();
        return values;
    }

    test::TempCurrentDir dir_;
    RecordingWindowServices services_;
    // Declared last and so destroyed first, while the services and the folder it was given still
    // exist.
    std::unique_ptr<frmDataEnt> window_;
};

// ---------------------------------------------------------------------------------------
// Printing

enum class PrintEntry { CtrlP, MenuAction, Toolbar };

const char* entryName(PrintEntry entry) {
    switch (entry) {
    case PrintEntry::CtrlP:
        return "CtrlP";
    case PrintEntry::MenuAction:
        return "MenuAction";
    case PrintEntry::Toolbar:
        return "Toolbar";
    }
    // Reached only by a value outside the enum. As the switch has no default, a compiler can warn
    // when a new entry lacks a case.
    return "?";
}

// The three entries go in at different depths: Ctrl+P is a key press that has to find its
// shortcut, the menu case triggers the action itself, and the toolbar case calls the window's
// function without clicking a button.
void runPrint(frmDataEnt& window, PrintEntry entry) {
    switch (entry) {
    case PrintEntry::CtrlP:
        QTest::keyClick(window.lineField(1), Qt::Key_P, Qt::ControlModifier);
        break;
    case PrintEntry::MenuAction:
        window.action("mnuPrint")->trigger();
        break;
    case PrintEntry::Toolbar:
        window.printFromToolbar();
        break;
    }
}

// Counts the page objects in the file's raw bytes, which works while they stand outside compressed
// streams. The look-ahead (?!s) leaves out "/Type /Pages", the node that groups the pages. A file
// that is missing or not a PDF gives -1, which differs from a PDF without pages.
int pdfPageCount(const QString& path) {
    const QByteArray pdf = test::readAll(path);
    if (!pdf.startsWith("%PDF-")) {
        return -1;
    }
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    // Latin-1 turns each byte into one character, so binary data in the file cannot upset the
    // decoding.
    return int(QString::fromLatin1(pdf).count(page));
}

// MainWindowTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in Test a second time.
class PrintSuccessTest : public MainWindowTest, public ::testing::WithParamInterface<PrintEntry> {};

TEST_P(PrintSuccessTest, PrintsOnePagePdfWithNoBoxAndLeavesTheRecordAsItWas) {
    const QString pdf = dir_.file("record.pdf");
    services_.setPrinter(makePdfPrinter(pdf));
    fillRecord();
    // Moves the focus away from field 1, where SetUp left it, so that a print which sends it back
    // there is noticed.
    window().lineField(2)->setFocus();
    const QStringList before = shownValues();

    runPrint(window(), GetParam());

    EXPECT_TRUE(services_.boxes().isEmpty());
    EXPECT_EQ(pdfPageCount(pdf), 1);
    EXPECT_EQ(shownValues(), before);
    EXPECT_TRUE(window().lineField(2)->hasFocus());
}

// The function at the end names each instance after its entry, such as CtrlP, in place of a bare
// index.
INSTANTIATE_TEST_SUITE_P(AllEntries, PrintSuccessTest,
                         ::testing::Values(PrintEntry::CtrlP, PrintEntry::MenuAction,
                                           PrintEntry::Toolbar),
                         [](const auto& info) { return std::string(entryName(info.param)); });

TEST_F(MainWindowTest, PrintedPageShowsTheClientAreaAtItsSizeOnScreen) {
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty()) {
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed; it renders the page";
    }
    const QString pdf = dir_.file("record.pdf");
    services_.setPrinter(makePdfPrinter(pdf));
    fillRecord();
    window().action("mnuPrint")->trigger();
    ASSERT_TRUE(services_.boxes().isEmpty());

    // Rendered at 96 dots per inch, the picture is the client area's size in pixels at 96.
    QProcess render;
    // pdftoppm adds ".png" to the output name itself, and -singlefile leaves out the page number,
    // so "page" becomes page.png.
    render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                            QStringLiteral("-singlefile"), pdf, dir_.file("page")});
    ASSERT_TRUE(render.waitForFinished(30000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().constData();
    const QImage page(dir_.file("page.png"));
    ASSERT_FALSE(page.isNull());

    // Grows to the smallest rectangle around every pixel with a channel below 250, so nearly white
    // pixels still count as paper. Uniting the empty rectangle it starts as with the first pixel
    // gives just that pixel.
    QRect inked;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() < 250 || c.green() < 250 || c.blue() < 250) {
                inked |= QRect(x, y, 1, 1);
            }
        }
    }
    const double dpi = window().screen()->logicalDotsPerInch();
    const QSize client = window().clientArea()->size();
    // The print keeps the size in inches. An area 600 pixels wide on a 120 dpi screen is 5 inches,
    // so 480 pixels at 96 dpi. Two pixels are allowed for rounding and soft edges.
    EXPECT_NEAR(inked.width(), client.width() * 96.0 / dpi, 2.0);
    EXPECT_NEAR(inked.height(), client.height() * 96.0 / dpi, 2.0);
}

// failureCaseName uses the numeric value as an index into its table of names, so a new enumerator
// needs its name at the same place there.
enum class PrintFailure { NoDefaultPrinter, PrinterCannotBegin, JobFails };

struct FailureCase {
    PrintEntry entry;
    PrintFailure failure;
};

class PrintFailureTest : public MainWindowTest,
                         public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PrintFailureTest, ShowsTheEntrysOwnMessageAndLeavesTheRecordAsItWas) {
    const FailureCase c = GetParam();
    // Set only for JobFails. The services own the printer; this pointer is kept to ask it
    // afterwards how often it was tried.
    FailingPrinter* failing = nullptr;
    // The folder in this path does not exist, so no PDF can be created there. It is built for
    // every case because the last check uses it too.
    const QString unwritable = dir_.file("no such folder/record.pdf");
    switch (c.failure) {
    case PrintFailure::NoDefaultPrinter:
        // This is the real default printer, and with NoCupsServer in place there is none to be
        // found.
        services_.setPrinter(makeDefaultPrinter());
        break;
    case PrintFailure::PrinterCannotBegin:
        services_.setPrinter(makePdfPrinter(unwritable));
        break;
    case PrintFailure::JobFails: {
        auto printer = std::make_unique<FailingPrinter>();
        failing = printer.get();
        services_.setPrinter(std::move(printer));
        break;
    }
    }
    fillRecord();
    const QStringList before = shownValues();

    runPrint(window(), c.entry);

    ASSERT_EQ(services_.boxes().size(), 1);
    const auto& box = services_.boxes().first();
    // The message depends on the entry alone: none of the three failures shows in it, and Ctrl+P
    // shares its text with the menu.
    if (c.entry == PrintEntry::Toolbar) {
        EXPECT_EQ(box.prompt, QStringLiteral("Unable to print record."));
        EXPECT_EQ(box.style, MsgOkOnly);
    } else {
        EXPECT_EQ(box.prompt, QStringLiteral("Unable to print the record"));
        EXPECT_EQ(box.style, MsgExclamation);
    }
    EXPECT_EQ(box.title, QStringLiteral("Cratewise 1.0"));
    EXPECT_EQ(shownValues(), before);
    EXPECT_TRUE(window().isVisible());
    if (failing) {
        // A failed job must not be tried a second time on its own.
        EXPECT_EQ(failing->attempts(), 1);
    }
    EXPECT_FALSE(QFileInfo::exists(unwritable));
}

// Crosses the three entries with the three failures, which makes nine cases.
std::vector<FailureCase> allFailureCases() {
    std::vector<FailureCase> cases;
    for (PrintEntry e : {PrintEntry::CtrlP, PrintEntry::MenuAction, PrintEntry::Toolbar}) {
        for (PrintFailure f : {PrintFailure::NoDefaultPrinter, PrintFailure::PrinterCannotBegin,
                               PrintFailure::JobFails}) {
            cases.push_back({e, f});
        }
    }
    return cases;
}

std::string failureCaseName(const ::testing::TestParamInfo<FailureCase>& info) {
    static const char* const failures[] = {"NoDefaultPrinter", "PrinterCannotBegin", "JobFails"};
    // Gives names such as CtrlP_JobFails. The underscore is allowed here because GoogleTest
    // accepts letters, digits and underscores in the names of instances.
    return std::string(entryName(info.param.entry)) + "_" + failures[int(info.param.failure)];
}

INSTANTIATE_TEST_SUITE_P(AllEntriesAndFailures, PrintFailureTest,
                         ::testing::ValuesIn(allFailureCases()), failureCaseName);

// ---------------------------------------------------------------------------------------
// Help

QString helpFilePath() {
    return QDir(installFolder()).filePath(QStringLiteral("CW10.hlp"));
}

QString helpDocumentHtml() {
    return QString::fromUtf8(test::readAll(helpFilePath()));
}

// The heading of the contents topic, the first thing in the document.
const QString kDocumentTitle = QStringLiteral("Cratewise 1.0 Help");

// The text of the block shown at the top of the browser's viewport.
QString topVisibleBlock(QTextBrowser& browser) {
    // The point lies 4 pixels inside the viewport, clear of its very edge. A block that is partly
    // scrolled off still gives its whole text.
    return browser.cursorForPosition(QPoint(4, 4)).block().text();
}

// The centre of the first link to href, in viewport coordinates.
QPoint linkPosition(QTextBrowser& browser, const QString& href) {
    // A link is a run of characters whose format carries an anchor, so the search goes through
    // each block's fragments in document order. The cursor is put in the middle of the run, so
    // that a click at the result falls on the link's letters.
    for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() == href) {
                QTextCursor cursor(browser.document());
                cursor.setPosition(fragment.position() + fragment.length() / 2);
                browser.setTextCursor(cursor);
                // cursorRect is measured from the viewport, so the scrolling has to be done before
                // it is read.
                browser.ensureCursorVisible();
                return browser.cursorRect(cursor).center();
            }
        }
    }
    // No such link: callers check that x is not negative before they click.
    return QPoint(-1, -1);
}

class HelpTest : public MainWindowTest {
protected:
    // May return null, so callers assert on the result before using it. The check inside is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    HelpWindow* openHelpWithF1() {
        QTest::keyClick(window().lineField(1), Qt::Key_F1);
        HelpWindow* help = window().CommonDialog1()->helpWindow();
        if (help) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(help));
        }
        return help;
    }
};

TEST_F(HelpTest, TheHelpDocumentIsInTheBuildTreesInstallFolder) {
    const QFileInfo file(helpFilePath());
    ASSERT_TRUE(file.isFile()) << file.absoluteFilePath().toStdString();
    EXPECT_TRUE(helpDocumentHtml().contains(QStringLiteral("name=\"contents\"")));
}

TEST_F(HelpTest, F1AndTheMenuOpenTheHelpAtItsContents) {
    for (const bool viaMenu : {false, true}) {
        SCOPED_TRACE(viaMenu ? "menu" : "F1");
        if (viaMenu) {
            window().action("mnuContents")->trigger();
        } else {
            QTest::keyClick(window().lineField(1), Qt::Key_F1);
        }
        CommonDialog* dialog = window().findChild<CommonDialog*>(QStringLiteral("CommonDialog1"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->HelpCommand(), CommonDialog::HelpContents);
        // The canonical paths are compared, so links or ".." in one of the two spellings make no
        // difference.
        EXPECT_EQ(QFileInfo(dialog->HelpFile()).canonicalFilePath(),
                  QFileInfo(helpFilePath()).canonicalFilePath());
        HelpWindow* help = dialog->helpWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->browser()->source().fragment(), HelpWindow::kContentsAnchor);
        EXPECT_EQ(topVisibleBlock(*help->browser()), kDocumentTitle);
        EXPECT_TRUE(services_.boxes().isEmpty());
        // Closed so that the menu round has to show the help again; left open, the window would
        // pass isVisible() without the menu doing anything.
        help->close();
    }
}

TEST_F(HelpTest, ALinkMovesToItsTopicAndBackAndForwardReturn) {
    HelpWindow* help = openHelpWithF1();
    ASSERT_NE(help, nullptr);
    QTextBrowser& browser = *help->browser();

    const QPoint link = linkPosition(browser, QStringLiteral("#find"));
    ASSERT_GE(link.x(), 0);
    // In a scroll area the viewport receives the mouse, and linkPosition gives its point in the
    // viewport's coordinates.
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, link);
    EXPECT_EQ(browser.source().fragment(), QStringLiteral("find"));
    EXPECT_GT(browser.verticalScrollBar()->value(), 0);
    EXPECT_EQ(topVisibleBlock(browser), QStringLiteral("Finding a record"));

    auto* back = help->findChild<QToolButton*>(QStringLiteral("helpBackButton"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(browser.source().fragment(), HelpWindow::kContentsAnchor);
    EXPECT_EQ(topVisibleBlock(browser), kDocumentTitle);

    // Going back leaves the topic in the history, so Alt+Right can return to it; Alt+Left then
    // goes back once more, this time from the keyboard.
    QTest::keyClick(&browser, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(browser.source().fragment(), QStringLiteral("find"));
    QTest::keyClick(&browser, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(browser.source().fragment(), HelpWindow::kContentsAnchor);
}

TEST_F(HelpTest, TabAndEnterFollowALinkFromTheKeyboard) {
    HelpWindow* help = openHelpWithF1();
    ASSERT_NE(help, nullptr);
    QTextBrowser& browser = *help->browser();
    browser.setFocus();
    // Tab selects the first link in the page and Return follows it, so the expected topic depends
    // on which link the document has first.
    QTest::keyClick(&browser, Qt::Key_Tab);
    QTest::keyClick(&browser, Qt::Key_Return);
    EXPECT_EQ(browser.source().fragment(), QStringLiteral("starting"));
}

TEST_F(HelpTest, OpeningAgainBringsTheSameWindowBackAtTheContents) {
    HelpWindow* first = openHelpWithF1();
    ASSERT_NE(first, nullptr);
    QTextBrowser& browser = *first->browser();
    // The window is moved off the contents, scrolled and then minimised, so that everything the
    // second F1 has to undo is really there.
    browser.setSource(QUrl(QStringLiteral("#messages")));
    ASSERT_GT(browser.verticalScrollBar()->value(), 0);
    first->showMinimized();
    // Brings the main window to the front, so that the last wait shows the help being activated
    // anew.
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));

    HelpWindow* again = openHelpWithF1();
    EXPECT_EQ(again, first);
    EXPECT_FALSE(again->isMinimized());
    EXPECT_EQ(browser.source().fragment(), HelpWindow::kContentsAnchor);
    EXPECT_EQ(topVisibleBlock(browser), kDocumentTitle);
    EXPECT_TRUE(QTest::qWaitForWindowActive(again));
}

TEST_F(HelpTest, FindInThePageStartsAtTheTopicReadAndWrapsRound) {
    HelpWindow* help = openHelpWithF1();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    QTextBrowser& browser = *help->browser();
    browser.setSource(QUrl(QStringLiteral("#messages")));
    // The document position of the line at the top, taken as the start of the topic being read.
    const int topicStart = browser.cursorForPosition(QPoint(4, 4)).position();
    browser.setFocus();

    QTest::keyClick(&browser, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(help->findBar()->isVisible());
    ASSERT_TRUE(help->findEdit()->hasFocus());
    // Typed in capitals while the page has the word in small letters, so the search must ignore
    // case.
    QTest::keyClicks(help->findEdit(), QStringLiteral("ACCENTS"));
    QTest::keyClick(help->findEdit(), Qt::Key_Return);
    // textCursor() returns a copy, so `first` keeps this match while the browser moves on to
    // others.
    const QTextCursor first = browser.textCursor();
    EXPECT_EQ(first.selectedText(), QStringLiteral("accents"));
    EXPECT_GT(first.selectionStart(), topicStart);

    // Past the last match F3 goes round to the first one in the page, and says so.
    auto* status = help->findChild<QLabel*>(QStringLiteral("findStatus"));
    ASSERT_NE(status, nullptr);
    QTest::keyClick(help->findEdit(), Qt::Key_F3);
    // F3 searches forward, so a match at a smaller position can only come from starting over at
    // the top.
    EXPECT_LT(browser.textCursor().selectionStart(), first.selectionStart());
    // Compared in lower case, as this other occurrence may be written with a capital.
    EXPECT_EQ(browser.textCursor().selectedText().toLower(), QStringLiteral("accents"));
    EXPECT_EQ(status->text(), QStringLiteral("Continued from the top"));

    // A word the page does not hold leaves the selection where it was and says so.
    const int before = browser.textCursor().selectionStart();
    help->findEdit()->clear();
    QTest::keyClicks(help->findEdit(), QStringLiteral("zyzzyva"));
    QTest::keyClick(help->findEdit(), Qt::Key_Return);
    EXPECT_EQ(browser.textCursor().selectionStart(), before);
    EXPECT_EQ(status->text(), QStringLiteral("Not found"));

    QTest::keyClick(help->findEdit(), Qt::Key_Escape);
    EXPECT_FALSE(help->findBar()->isVisible());
}

TEST_F(HelpTest, EscClosesTheFindBarFirstThenTheWindow) {
    HelpWindow* help = openHelpWithF1();
    ASSERT_NE(help, nullptr);
    help->openFindBar();
    QTest::keyClick(help->findEdit(), Qt::Key_Escape);
    EXPECT_FALSE(help->findBar()->isVisible());
    EXPECT_TRUE(help->isVisible());
    // With the bar gone the same key closes the window itself.
    QTest::keyClick(help->browser(), Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
}

// ctest runs this under X11 with a window manager too, which frames and places the window.
TEST_F(HelpTest, TheWindowOpensWhollyOnTheScreen) {
    HelpWindow* help = openHelpWithF1();
    ASSERT_NE(help, nullptr);
    // The result of the wait is dropped on purpose: with no window manager no frame ever comes,
    // the 3 seconds run out and the check goes on with the bare window.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Until the window manager has framed it, the frame is the window alone.
        (void)QTest::qWaitFor([&] { return help->frameGeometry() != help->geometry(); }, 3000);
    }
    const QRect screen = help->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(help->frameGeometry()))
        << help->frameGeometry().y() + help->frameGeometry().height() << " > " << screen.bottom();
}

TEST(HelpPlacement, TheWindowAndItsFrameFitTheScreenCentred) {
    // Left 8, top 36, right 8, bottom 8: the frame adds 16 to the width and 44 to the height. In
    // the first case 720 by 600 becomes 736 by 644, which is centred on 1280 by 1024 at 272, 190,
    // so the window inside it starts at 280, 226.
    const QMargins frame(8, 36, 8, 8);
    struct Case {
        QRect screen;
        QRect expected;
    };
    // The expected rectangles leave out the frame. In the second, (1053 - 644) / 2 is rounded down
    // to 204, and 27 + 204 + 36 gives 267. At 800 by 600 only the height is short, 600 - 44 = 556,
    // while the width stays 720; at 640 by 480 both shrink, to 624 and 436.
    const Case cases[] = {
        // Room to spare: the default size, centred.
        {QRect(0, 0, 1280, 1024), QRect(280, 226, 720, 600)},
        // A second screen to the right, below a top panel.
        {QRect(1280, 27, 1920, 1053), QRect(1880, 267, 720, 600)},
        // Less room than wanted: smaller, frame and all on the screen.
        {QRect(0, 0, 800, 600), QRect(40, 36, 720, 556)},
        {QRect(0, 0, 640, 480), QRect(8, 36, 624, 436)},
    };
    for (const Case& c : cases) {
        const QRect placed = placeWithinScreen(QSize(720, 600), frame, c.screen);
        EXPECT_EQ(placed, c.expected) << c.screen.width() << "x" << c.screen.height();
        EXPECT_TRUE(c.screen.contains(placed.marginsAdded(frame)));
    }
}

TEST_F(HelpTest, AMissingHelpFileIsReportedByName) {
    const QString missing = dir_.file("gone/CW10.hlp");
    CommonDialog* dialog = window().CommonDialog1();
    // The command and the file are set by hand before ShowHelp, in place of what F1 and the menu
    // would set.
    dialog->setHelpCommand(CommonDialog::HelpContents);
    dialog->setHelpFile(missing);
    dialog->ShowHelp();

    ASSERT_EQ(services_.boxes().size(), 1);
    const auto& box = services_.boxes().first();
    EXPECT_TRUE(box.prompt.contains(missing)) << box.prompt.toStdString();
    EXPECT_TRUE(box.prompt.contains(QStringLiteral("does not exist")));
    EXPECT_EQ(box.style, MsgExclamation);
    EXPECT_EQ(box.title, QStringLiteral("Cratewise 1.0"));
    // A missing file leaves no help window behind, not even an empty one.
    EXPECT_EQ(dialog->helpWindow(), nullptr);
}

// The document keeps pace with the window: every link lands on a topic, and every menu
// command, its shortcut and every field is documented.
TEST_F(HelpTest, TheDocumentCoversEveryCommandAndFieldAndItsLinksLand) {
    const QString html = helpDocumentHtml();
    ASSERT_FALSE(html.isEmpty());

    // All anchors are gathered before any link is checked, since a link may point to a topic
    // further down.
    QSet<QString> anchors;
    static const QRegularExpression anchor(QStringLiteral("<a name=\"([^\"]+)\""));
    for (const auto& m : anchor.globalMatch(html)) {
        anchors.insert(m.captured(1));
    }
    static const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
    int links = 0;
    for (const auto& m : link.globalMatch(html)) {
        ++links;
        EXPECT_TRUE(anchors.contains(m.captured(1)))
            << "dangling link #" << m.captured(1).toStdString();
    }
    // Keeps the loop from passing because it found nothing to check, for instance when the markup
    // no longer fits the pattern.
    EXPECT_GT(links, 20);

    // Loading the page turns it into the text a reader sees, without tags and with entities
    // resolved, so the captions can be compared as they are.
    QTextDocument document;
    document.setHtml(html);
    const QString text = document.toPlainText();
    for (QAction* menu : window().menuBar()->actions()) {
        // Each entry of the menu bar must open a menu, as menu() is null for a plain action.
        for (QAction* item : menu->menu()->actions()) {
            if (item->isSeparator()) {
                continue;
            }
            // The & only marks the access key and does not belong to the caption as it is read.
            const QString caption = item->text().remove(QLatin1Char('&'));
            EXPECT_TRUE(text.contains(caption)) << caption.toStdString();
            if (!item->shortcut().isEmpty()) {
                // The row of the shortcuts table: the keys, then "Menu > Command".
                const QString row = QStringLiteral("%1\n%2 > %3")
                                        .arg(item->shortcut().toString(QKeySequence::NativeText),
                                             menu->text().remove(QLatin1Char('&')), caption);
                // The plain text puts each table cell on its own line, hence the line break
                // between the keys and the command.
                EXPECT_TRUE(text.contains(row)) << row.toStdString();
            }
        }
    }
    // Runs over labels 1 to 9. Each loses its last character before the comparison, so the
    // document may name a field without its colon.
    for (int n = 1; n < 10; ++n) {
        QString caption = window().lblLabels(n)->text();
        caption.chop(1); // the colon
        EXPECT_TRUE(text.contains(caption)) << caption.toStdString();
    }
}

} // namespace
} // namespace cw
