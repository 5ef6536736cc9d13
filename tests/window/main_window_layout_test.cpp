/*
 * Checks the main window as it looks and reacts before Form_Load is called: the fixture builds it
 * over a temporary directory, shows it and gives it the focus. The layout tests compare widgets
 * with fixed pixel tables, the input tests fill boxes to their limits by typing and pasting, and
 * the menu tests walk the action tree and count triggered signals. The tests that follow the focus
 * or fire shortcuts depend on the activation done in SetUp.
 */
#include "main_window/frm_data_ent.h"
#include "services/character_limit.h"
#include "services/limited_text_edit.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace cw;

namespace {

class MainWindowLayoutTest : public ::testing::Test {
protected:
    // Focus and menu shortcuts work in an active window, so the test waits for activation; if it
    // does not come, the fatal assertion makes GoogleTest skip the test body. Focus then goes to
    // field 1, the start of the tab order.
    void SetUp() override {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.txtFields(1)->setFocus();
    }
    // The order of these members matters: the window is built from the two above it and, being
    // last, is destroyed first, while the services and the directory still exist.
    test::TempCurrentDir dir;
    RecordingWindowServices services;
    frmDataEnt window{services, dir.file(QStringLiteral("Cratewise Data.cwf"))};
};

TEST_F(MainWindowLayoutTest, WindowIsFixedAtItsPlaceAndSize) {
    EXPECT_EQ(window.windowTitle(), "Cratewise 1.0");
    EXPECT_EQ(window.clientArea()->size(), QSize(623, 426));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window.windowIcon().isNull());
}

TEST_F(MainWindowLayoutTest, FieldsStandAtTheirPlaces) {
    struct Case {
        QWidget* widget;
        QRect geometry; // pixels, from twips at 15 to 1
    };
    // The bands at the bottom stack without a gap: 383 + 20 = 403, where the status bar starts,
    // and 403 + 23 = 426, the client area's height. Moving one means moving its neighbours.
    const Case cases[] = {
        {window.lblLabels(1), QRect(8, 80, 121, 17)},
        {window.txtFields(1), QRect(144, 80, 153, 19)},
        {window.txtFields(3), QRect(144, 128, 153, 19)},
        {window.cboMusicType(), QRect(144, 152, 97, 21)},
        {window.cboMedium(), QRect(144, 176, 97, 21)},
        {window.txtFields(7), QRect(144, 224, 41, 19)},
        {window.txtFields(9), QRect(144, 272, 225, 97)},
        {window.Toolbar1(), QRect(0, 0, 623, 32)},
        {window.bindingBand(), QRect(0, 383, 623, 20)},
        {window.StatusBar1(), QRect(0, 403, 623, 23)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.widget->geometry(), c.geometry) << c.widget->objectName().toStdString();
    }
    EXPECT_EQ(window.lblLabels(5)->text(), "Music Type:");
    EXPECT_EQ(window.lblLabels(4)->text(), "Media Type:");
    EXPECT_EQ(window.lblLabels(8)->text(), "Date Purchased:");
    EXPECT_TRUE(window.lblLabels(1)->font().bold());
    EXPECT_FALSE(window.txtFields(0)->isVisible());
    EXPECT_FALSE(window.lblLabels(0)->isVisible());
    // Numbers 4 and 5 belong to the combo boxes, as the captions of labels 4 and 5 show, so
    // txtFields has no box to return there. Code that loops over the field numbers has to allow
    // for null.
    EXPECT_EQ(window.txtFields(4), nullptr);
    EXPECT_EQ(window.txtFields(5), nullptr);
    EXPECT_EQ(window.txtFields(2)->accessibleName(), "Title");
    EXPECT_EQ(window.cboMusicType()->currentText(), "Soft Rock");
    EXPECT_EQ(window.cboMedium()->currentText(), "Cassette");
}

TEST_F(MainWindowLayoutTest, TabGoesRoundTheVisibleFieldsInOrder) {
    // Field 1 stands at both ends, so nine presses of Tab over ten entries also prove the way
    // round. The combo boxes come after field 9 although they stand above it in the window.
    const QList<QWidget*> order{window.txtFields(1), window.txtFields(2),   window.txtFields(3),
                                window.txtFields(6), window.txtFields(7),   window.txtFields(8),
                                window.txtFields(9), window.cboMusicType(), window.cboMedium(),
                                window.txtFields(1)};
    EXPECT_EQ(QApplication::focusWidget(), order.front());
    for (qsizetype i = 1; i < order.size(); ++i) {
        // The key goes to whatever has the focus, so field 9, a multi-line editor, must let Tab
        // move on instead of putting a tab into its text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << i;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), window.cboMedium());
}

TEST_F(MainWindowLayoutTest, BoxesRefuseTypingAndPastingBeyondTheirLimit) {
    struct Case {
        int field;
        int limit;
    };
    for (const Case c : {Case{1, 40}, Case{2, 40}, Case{3, 40}, Case{6, 8}, Case{9, 255}}) {
        QWidget* box = window.txtFields(c.field);
        box->setFocus();
        // One character more than fits: field 6 gets nine and must hold eight.
        QTest::keyClicks(box, QString(c.limit + 1, QLatin1Char('x')));
        // Field 9 is a LimitedTextEdit and the others in this list are line edits, so the text is
        // read by the box's real type.
        const auto text = [&] {
            if (auto* line = qobject_cast<QLineEdit*>(box)) {
                return line->text();
            }
            return qobject_cast<LimitedTextEdit*>(box)->text();
        };
        EXPECT_EQ(text().size(), c.limit) << c.field;

        // A paste of 10 KB puts in what fits.
        if (auto* line = qobject_cast<QLineEdit*>(box)) {
            // The box is full from the typing, so without clearing it the paste would have no room
            // and prove nothing.
            line->clear();
            QApplication::clipboard()->setText(QString(10240, QLatin1Char('p')));
            line->paste();
        } else {
            auto* notes = qobject_cast<LimitedTextEdit*>(box);
            notes->clear();
            QApplication::clipboard()->setText(QString(10240, QLatin1Char('p')));
            notes->paste();
        }
        EXPECT_EQ(text(), QString(c.limit, QLatin1Char('p'))) << c.field;
    }
    // The others set no limit of their own.
    window.lineField(7)->setFocus();
    QTest::keyClicks(window.lineField(7), QString(50, QLatin1Char('1')));
    EXPECT_EQ(window.lineField(7)->text().size(), 50);
}

// A key can carry a character outside the basic plane, a joiner or a private-use character;
// each counts against the limit like a letter does.
TEST_F(MainWindowLayoutTest, EveryKindOfTypedCharacterStopsAtTheLimit) {
    const QString kinds[] = {QString::fromUtf8("\xF0\x9F\x8E\xB8"), QString(QChar(0x200D)),
                             QString(QChar(0xE000)), QStringLiteral("y")};
    for (const int field : {1, 6, 9}) {
        QWidget* box = window.txtFields(field);
        const int limit = characterLimitOf(box);
        const auto text = [&] {
            if (auto* line = qobject_cast<QLineEdit*>(box)) {
                return line->text();
            }
            return qobject_cast<LimitedTextEdit*>(box)->text();
        };
        box->setFocus();
        QTest::keyClicks(box, QString(limit, QLatin1Char('x')));
        // What follows rests on a full box: with room left, a character that got in would be there
        // by right.
        ASSERT_EQ(characterCount(text()), limit) << field;
        for (const QString& k : kinds) {
            // sendKeyEvent carries the text itself, which lets a key deliver characters that have
            // no key code of their own. Each is sent plain and with Alt, so four kinds make eight
            // attempts on each box.
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, k, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, k, Qt::AltModifier);
        }
        EXPECT_EQ(text(), QString(limit, QLatin1Char('x'))) << field;
    }
}

TEST_F(MainWindowLayoutTest, NotesWrapsWithoutScrollBarsAndTakesLineBreaks) {
    auto* notes = window.notesField();
    EXPECT_EQ(notes->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(notes->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    notes->setFocus();
    QTest::keyClicks(notes, "one");
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, "two");
    EXPECT_EQ(notes->text(), "one\ntwo");
}

TEST_F(MainWindowLayoutTest, MenuTreeHasItsCaptionsAndShortcuts) {
    struct Item {
        const char* name;
        // An empty caption marks a separator; the check below derives the expected kind of action
        // from it.
        const char* caption;
        // A default {} is an empty key sequence, so an action listed without a shortcut is checked
        // to have none.
        QKeySequence shortcut;
    };
    const QList<QPair<QString, QList<Item>>> tree{
        {"&File",
         {{"mnuPrint", "&Print Current Record", QKeySequence("Ctrl+P")},
          {"mnuImport", "&Import Albums…", {}},
          {"mnuExport", "Expor&t Albums…", {}},
          {"mnuSep1", "", {}},
          {"mnuExit", "&Exit", {}}}},
        {"&Edit",
         {{"mnuCopy", "&Copy", QKeySequence("Ctrl+C")},
          {"mnuCut", "C&ut", QKeySequence("Ctrl+X")},
          {"mnuPaste", "&Paste", QKeySequence("Ctrl+V")}}},
        {"&Record",
         {{"mnuFindRecord", "&Find Record", {}},
          {"mnuBrowseAlbums", "&Browse Albums…", QKeySequence("Ctrl+B")},
          {"mnuFirstRecord", "Fir&st Record", QKeySequence("F5")},
          {"mnuLastRecord", "&Last Record", QKeySequence("F6")},
          {"mnuNextRecord", "N&ext Record", QKeySequence("F2")},
          {"mnuPrevRecord", "&Previous Record", QKeySequence("F3")},
          {"mnuDeleteRecord", "&Delete Record", QKeySequence("Ctrl+D")},
          {"mnuNewRecord", "&New Record", QKeySequence("Ctrl+N")}}},
        {"Re&port",
         {{"mnuReportByArtist", "&Report by Artist", {}},
          {"mnuReportByTitle", "R&eport by Title", {}},
          {"mnuStatistics", "&Statistics…", {}}}},
        {"&Help",
         {{"mnuContents", "&Contents", QKeySequence("F1")},
          {"mnuSept3", "", {}},
          {"mnuAbout", "&About", {}}}},
    };
    const QList<QAction*> menus = window.menuBar()->actions();
    ASSERT_EQ(menus.size(), tree.size());
    for (qsizetype m = 0; m < tree.size(); ++m) {
        EXPECT_EQ(menus[m]->text(), tree[m].first);
        const QList<QAction*> items = menus[m]->menu()->actions();
        ASSERT_EQ(items.size(), tree[m].second.size()) << m;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Item& want = tree[m].second[i];
            EXPECT_EQ(items[i]->objectName(), want.name);
            EXPECT_EQ(items[i]->isSeparator(), QByteArray(want.caption).isEmpty()) << want.name;
            if (!items[i]->isSeparator()) {
                EXPECT_EQ(items[i]->text(), want.caption);
            }
            EXPECT_EQ(items[i]->shortcut(), want.shortcut) << want.name;
            EXPECT_TRUE(items[i]->isEnabled());
            EXPECT_FALSE(items[i]->isCheckable());
        }
    }
}

TEST_F(MainWindowLayoutTest, MenuShortcutsWinInsideATextBox) {
    // The box would take Ctrl+C for itself; the menu's Copy must run instead.
    QSignalSpy copy(window.action("mnuCopy"), &QAction::triggered);
    QSignalSpy next(window.action("mnuNextRecord"), &QAction::triggered);
    window.lineField(1)->setFocus();
    // Ctrl+C is sent to the box itself with nothing in it to copy, so the count shows that the
    // action ran, not that text was copied.
    QTest::keyClick(window.lineField(1), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(window.lineField(1), Qt::Key_F2);
    EXPECT_EQ(copy.count(), 1);
    EXPECT_EQ(next.count(), 1);
    window.notesField()->setFocus();
    QTest::keyClick(window.notesField(), Qt::Key_C, Qt::ControlModifier);
    // The spy keeps its count from the line edit, so two means that the notes box let the menu
    // have the key once more.
    EXPECT_EQ(copy.count(), 2);
}

TEST_F(MainWindowLayoutTest, ExitEndsTheProgram) {
    QSignalSpy end(&window, &frmDataEnt::endProgram);
    window.action("mnuExit")->trigger();
    ASSERT_EQ(end.count(), 1);
    // The signal's first argument must be 0 when the program ends through the menu.
    EXPECT_EQ(end.at(0).at(0).toInt(), 0);
}

} // namespace
