/*
 * Drives the Find dialog with clicks and key presses and reads the result from the main window's
 * caption, the recorded message boxes and the stored rows. Two fixtures each start a window on six
 * rows and go to record 6, so a first match elsewhere shows as a move. One test builds the dialog
 * alone on an empty catalogue and hands it callbacks in place of the window. Boxes pile up in the
 * services until the log is cleared, so a check on one press needs clearLog just before it.
 */
#include "window/window_fixture.h"

#include "find/frm_find.h"
#include "main_window/common_dialog.h"
#include "main_window/help_window.h"
#include "store/catalogue_file.h"
#include "store/record_set.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

// Qt's switch for the access keys that desktop platforms turn on (offscreen leaves it off).
Q_GUI_EXPORT void qt_set_sequence_auto_mnemonic(bool on);

using namespace cw;
using cw::test::WindowFixture;

namespace {

// Stored order is the key's order; rows 2 and 5 both match "björk".
const QStringList kRows{
    "'Guns N'' Roses', 'Appetite for Destruction', 'Geffen', NULL, NULL, NULL, NULL, NULL, NULL",
    "'Björk', 'Post', 'One Little Indian', NULL, NULL, NULL, NULL, NULL, NULL",
    "'*', '%', 'x''); DROP TABLE Alblums;--', NULL, NULL, NULL, NULL, NULL, NULL",
    "'', NULL, '_', NULL, NULL, NULL, NULL, NULL, NULL",
    "'BJÖRK', 'Homogenic', 'One Little Indian', NULL, NULL, NULL, NULL, NULL, NULL",
    "'Nick Drake', 'Pink Moon', 'Island', NULL, NULL, NULL, NULL, NULL, NULL",
};

// Unscoped, so the case table can write the bare names. Title selects the button called rbtAlbum.
enum By { Artist, Title, Label };

class FindDialogTest : public WindowFixture {
protected:
    // The rows must be in the file before the window starts on it.
    void SetUp() override {
        makeCatalogue(kRows);
        startWindow();
        key(Qt::Key_F6); // start away from the first record
    }

    // Goes through the menu action, so the dialog is the window's own; while one is loaded, a
    // further call returns that same dialog.
    frmFind* open() {
        window->action("mnuFindRecord")->trigger();
        return window->findDialog();
    }

    // One press of Find; the position the main window then shows (1-based, 0 for none).
    void search(frmFind* find, By by, const QString& term) {
        QRadioButton* option = by == Artist  ? find->rbtArtist()
                               : by == Title ? find->rbtAlbum()
                                             : find->rbtByLabel();
        option->setChecked(true);
        find->txtSearch()->setText(term);
        // Cleared right before the click, so the boxes a test reads afterwards come from this
        // press alone.
        services.clearLog();
        QTest::mouseClick(find->btnFind(), Qt::LeftButton);
    }
};

TEST_F(FindDialogTest, OpensAsLaidOutWithItsStoredState) {
    frmFind* find = open();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    EXPECT_FALSE(find->isModal());
    EXPECT_EQ(find->windowTitle(), "Find");
    EXPECT_EQ(find->size(), QSize(419, 185));
    EXPECT_EQ(find->geometry().topLeft(), QPoint(120, 139));
    EXPECT_FALSE(find->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(find->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Equal minimum and maximum sizes keep the user from resizing the dialog.
    EXPECT_EQ(find->minimumSize(), find->maximumSize());
    EXPECT_FALSE(find->windowIcon().isNull());
    EXPECT_EQ(find->txtSearch()->geometry(), QRect(168, 24, 217, 25));
    EXPECT_EQ(find->btnClose()->geometry(), QRect(320, 136, 81, 33));
    EXPECT_EQ(find->rbtAlbum()->geometry(), QRect(168, 80, 97, 33));
    EXPECT_EQ(find->Label1()->text(), "Search Term:");
    EXPECT_TRUE(find->Label1()->font().bold());
    EXPECT_EQ(find->btnFind()->text(), "&Find");
    EXPECT_EQ(find->rbtByLabel()->text(), "By Label");
    EXPECT_TRUE(find->txtSearch()->text().isEmpty());
    EXPECT_TRUE(find->rbtArtist()->isChecked());
    // Qt makes a push button in a dialog auto-default unless told otherwise, and Enter would then
    // press it. Both flags have to be off.
    EXPECT_FALSE(find->btnFind()->isDefault() || find->btnFind()->autoDefault());
    EXPECT_FALSE(find->btnClose()->isDefault() || find->btnClose()->autoDefault());
    // The main window stays usable.
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(find->txtSearch()->font().family(), "Liberation Sans");
    EXPECT_DOUBLE_EQ(find->txtSearch()->font().pointSizeF(), 8.25);
    EXPECT_TRUE(find->rbtArtist()->font().bold());
}

TEST_F(FindDialogTest, TermsAreComparedWholeInAnyLetterCaseWithNoWildcards) {
    struct Case {
        By by;
        QString term;
        int position; // where the main window lands; 0: "Record not found"
    };
    // Neighbouring cases differ in term or field, so each press counts as a first one: "BJÖRK"
    // after "björk" gives 2 again, not 5. A repeated pair would go on from the current record
    // instead. By Title, "%" gives 3, whose title is that very character; as a wildcard it would
    // match record 1 first.
    const Case cases[] = {
        {Artist, "Guns N' Roses", 1},
        {Artist, "guns n' roses", 1},
        {Title, "POST", 2},
        {Label, "island", 6},
        {Artist, "björk", 2}, // the first of two matches in stored order
        {Artist, "BJÖRK", 2},
        {Artist, "bjork", 0}, // accents count
        {Artist, "*", 3},
        {Artist, "?", 0},
        {Title, "%", 3},
        {Title, "_", 0},
        {Label, "_", 4},
        {Label, "%", 0},
        {Label, "x'); DROP TABLE Alblums;--", 3},
        {Artist, " Nick Drake", 0},
        {Artist, "Nick Drake ", 0},
        {Artist, "Nick", 0},
        {Artist, "", 4}, // the empty text, not a missing value
        {Title, "", 0},  // a missing value never equals the empty term
        {Artist, QString(41, QLatin1Char('a')), 0},
    };
    frmFind* find = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term.toStdString());
        // Back to record 6 before each case, so a failed search must leave the caption at 6.
        // "island" matches record 6 itself, and there only the absence of a box tells a hit from a
        // miss.
        key(Qt::Key_F6);
        search(find, c.by, c.term);
        if (c.position == 0) {
            // An assertion that ends the test, because the next lines index the first box.
            ASSERT_EQ(services.boxes().size(), 1);
            EXPECT_EQ(services.boxes()[0].prompt, "Record not found");
            EXPECT_EQ(services.boxes()[0].style, 48);
            EXPECT_EQ(services.boxes()[0].title, "Cratewise 1.0");
            EXPECT_EQ(caption(), "Record: 6");
        } else {
            EXPECT_TRUE(services.boxes().isEmpty());
            EXPECT_EQ(caption(), QStringLiteral("Record: %1").arg(c.position));
        }
        // Checked on both paths: the pointer must be back to its default after a miss as well as
        // after a hit.
        EXPECT_EQ(services.mousePointer(), PointerDefault);
        // The dialog keeps its term and choice.
        EXPECT_EQ(find->txtSearch()->text(), c.term);
    }
    // The term with a quote and DROP TABLE was compared as text: the table is still there with its
    // six rows.
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums"), "6");
}

TEST_F(FindDialogTest, AMatchWritesThePendingEditBackFirst) {
    frmFind* find = open();
    // Still pending when Find is pressed. Landing on record 1 has to store it in row 6, the record
    // being left, and not in row 1.
    type(field(2), "Bryter Layter");
    search(find, Artist, "guns n' roses");
    EXPECT_EQ(caption(), "Record: 1");
    EXPECT_EQ(stored("SELECT Title FROM Alblums WHERE Alblum_ID = 6"), "Bryter Layter");
}

TEST_F(FindDialogTest, ARefusedPendingEditKeepsTheMainWindowWhereItIs) {
    frmFind* find = open();
    type(field(7), "MCMLXXII");
    search(find, Artist, "björk");
    // The one box is the refusal. The term does match record 2, but record 6 cannot be left while
    // its year is refused.
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_TRUE(services.boxes()[0].prompt.startsWith("Year Recorded accepts"));
    EXPECT_EQ(caption(), "Record: 6");
    // The refused text stays in the control, so the user can correct it.
    EXPECT_EQ(text(7), "MCMLXXII");
}

TEST_F(FindDialogTest, EnterAndEscapePressNothingAndTheAccessKeysWork) {
    frmFind* find = open();
    // Qt matches access keys only in the active window, so the dialog must be active before any
    // key is sent.
    QApplication::setActiveWindow(find);
    ASSERT_TRUE(QTest::qWaitForWindowActive(find));
    find->txtSearch()->setFocus();
    // No artist has this name, so a search that ran would leave a box. An empty log therefore
    // proves that Enter pressed nothing.
    find->txtSearch()->setText("nobody");
    services.clearLog();
    QTest::keyClick(find->txtSearch(), Qt::Key_Return);
    QTest::keyClick(find->txtSearch(), Qt::Key_Escape);
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_TRUE(find->isVisible());

    // The search has run by the time the key press returns: no animated click to wait for.
    QTest::keyClick(find->txtSearch(), Qt::Key_F, Qt::AltModifier);
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_EQ(services.boxes()[0].prompt, "Record not found");

    // Becomes null when the dialog is destroyed, where the plain pointer would dangle.
    QPointer<frmFind> guard(find);
    QTest::keyClick(find->txtSearch(), Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Deferred deletions are delivered by hand, as the test body does not return to an
            // event loop that would do it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return guard.isNull();
        },
        2000));
}

// With the desktop's access keys Qt binds Alt+F to the button itself and animates the press;
// the search still runs before the key press returns.
TEST_F(FindDialogTest, TheAccessKeysQtBindsOnADesktopClickAtOnceToo) {
    // A process-wide switch that Qt reads when a button's text is set, so it must be on while the
    // dialog is built. The mnemonic below is empty when it is off, which is why that is read
    // before switching back.
    qt_set_sequence_auto_mnemonic(true);
    frmFind* find = open();
    const bool qtBindsTheKey = !QKeySequence::mnemonic(find->btnFind()->text()).isEmpty();
    // Switched back before the assertion, which could leave the test and let the setting leak into
    // later ones.
    qt_set_sequence_auto_mnemonic(false);
    ASSERT_TRUE(qtBindsTheKey);
    QApplication::setActiveWindow(find);
    ASSERT_TRUE(QTest::qWaitForWindowActive(find));
    find->txtSearch()->setText("nobody");
    services.clearLog();
    QTest::keyClick(find->txtSearch(), Qt::Key_F, Qt::AltModifier);
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_EQ(services.boxes()[0].prompt, "Record not found");
    // An animated click would still hold the button down at this point.
    EXPECT_FALSE(find->btnFind()->isDown());
}

TEST_F(FindDialogTest, F1OpensTheHelpContentsAndLeavesTheDialogAsItWas) {
    frmFind* find = open();
    QApplication::setActiveWindow(find);
    ASSERT_TRUE(QTest::qWaitForWindowActive(find));
    find->txtSearch()->setText("Björk");
    QTest::keyClick(find->txtSearch(), Qt::Key_F1);
    HelpWindow* help = window->CommonDialog1()->helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    // F1 must not have started a search or shown a message.
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->txtSearch()->text(), "Björk");
    help->close();
}

TEST_F(FindDialogTest, ReopeningKeepsTheLoadedDialogAndCloseDiscardsIt) {
    frmFind* find = open();
    find->txtSearch()->setText("Post");
    find->rbtAlbum()->setChecked(true);
    // The same pointer, and below the same term and choice: the menu action does not reset a
    // loaded dialog.
    EXPECT_EQ(open(), find);
    EXPECT_EQ(find->txtSearch()->text(), "Post");
    EXPECT_TRUE(find->rbtAlbum()->isChecked());
    EXPECT_FALSE(find->rbtArtist()->isChecked());

    QTest::mouseClick(find->btnClose(), Qt::LeftButton);
    // Delivers a deletion the click may only have posted, so that the window no longer reports a
    // dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findDialog(), nullptr);
    // Judged by its contents and not its address, since a new dialog may be given the old one's
    // memory.
    frmFind* fresh = open();
    EXPECT_TRUE(fresh->txtSearch()->text().isEmpty());
    EXPECT_TRUE(fresh->rbtArtist()->isChecked());
}

TEST_F(FindDialogTest, EndingTheProgramEndsTheDialog) {
    QPointer<frmFind> find = open();
    // No events are processed after this, so the dialog has to go together with the window and not
    // through a posted deletion.
    window.reset();
    EXPECT_TRUE(find.isNull());
}

TEST(FindDialogEmptyCatalogue, EverySearchSaysRecordNotFound) {
    test::TempCurrentDir dir;
    const QString path = dir.file(QStringLiteral("Cratewise Data.cwf"));
    createCatalogueFile(path);
    RecordingWindowServices services;
    Database db = openCatalogue(path);
    RecordSet records(db);
    // The first callback supplies the record set to search, the second is given the key of a
    // match. With no rows there is no match, so a call to the second is a failure and its return
    // value only completes the signature.
    frmFind find(
        services, path, [&records]() -> RecordSet& { return records; },
        [](std::int64_t) {
            ADD_FAILURE() << "nothing to show";
            return frmFind::Shown::NoSuchRecord;
        });
    for (const char* term : {"", "a", "%"}) {
        find.txtSearch()->setText(QString::fromLatin1(term));
        QTest::mouseClick(find.btnFind(), Qt::LeftButton);
    }
    // The log is not cleared between presses, so three terms leave three boxes.
    ASSERT_EQ(services.boxes().size(), 3);
    EXPECT_EQ(services.boxes()[2].prompt, "Record not found");
}

} // namespace

namespace {

// Three albums by the same artist among others, in stored order 2, 4 and 5.
class FindAgainTest : public WindowFixture {
protected:
    void SetUp() override {
        makeCatalogue({
            "'Velvet Underground', 'Loaded', NULL, NULL, NULL, NULL, NULL, NULL, NULL",
            "'Nico', 'Chelsea Girl', NULL, NULL, NULL, NULL, NULL, NULL, NULL",
            "'John Cale', 'Paris 1919', NULL, NULL, NULL, NULL, NULL, NULL, NULL",
            "'NICO', 'The Marble Index', NULL, NULL, NULL, NULL, NULL, NULL, NULL",
            "'nico', 'Desertshore', NULL, NULL, NULL, NULL, NULL, NULL, NULL",
            "'Lou Reed', 'Berlin', NULL, NULL, NULL, NULL, NULL, NULL, NULL",
        });
        startWindow();
        key(Qt::Key_F6); // from the last record
        window->action("mnuFindRecord")->trigger();
        find = window->findDialog();
        ASSERT_NE(find, nullptr);
    }

    // One press of Find with this term; where the main window then is (1-based).
    int press(const QString& term) {
        // Setting the same text again does not make it a new term: the next press still goes on to
        // the next match.
        find->txtSearch()->setText(term);
        services.clearLog();
        QTest::mouseClick(find->btnFind(), Qt::LeftButton);
        EXPECT_TRUE(services.boxes().isEmpty()) << services.boxes().value(0).prompt.toStdString();
        // Cuts the prefix, so "Record: 4" gives 4; a caption without a number there gives 0.
        return caption().mid(QStringLiteral("Record: ").size()).toInt();
    }

    frmFind* find = nullptr;
};

TEST_F(FindAgainTest, EachPressGoesOnToTheNextMatchInStoredOrderThenRoundToTheFirst) {
    EXPECT_EQ(press("nico"), 2); // the first press: the first match, not the next after 6
    EXPECT_EQ(press("nico"), 4);
    EXPECT_EQ(press("nico"), 5);
    // Record 5 is the last match, so the search passes 6 and comes round to 2.
    EXPECT_EQ(press("nico"), 2);
    EXPECT_EQ(text(2), "Chelsea Girl");
}

TEST_F(FindAgainTest, ANewTermOrFieldStartsFromTheFirstMatchAgain) {
    EXPECT_EQ(press("nico"), 2);
    EXPECT_EQ(press("nico"), 4);
    EXPECT_EQ(press("NICO"), 2); // another term, though it finds the same records
    EXPECT_EQ(press("NICO"), 4);
    find->rbtAlbum()->setChecked(true);
    EXPECT_EQ(press("desertshore"), 5);
    find->rbtArtist()->setChecked(true);
    // The press before searched titles for another term, so this one starts over, although "NICO"
    // was searched earlier.
    EXPECT_EQ(press("NICO"), 2);
    // Again after moving in the main window: the next match after the record shown now.
    key(Qt::Key_F5);
    key(Qt::Key_F2);
    key(Qt::Key_F2); // record 3
    // Term and field are those of the press before, so moving has not made this a first press,
    // which would give 2.
    EXPECT_EQ(press("NICO"), 4);
}

TEST_F(FindAgainTest, OneMatchStaysAndNoMatchSaysSoEveryTime) {
    EXPECT_EQ(press("Lou Reed"), 6);
    // The search goes all the way round and meets the only match again, without reporting a miss.
    EXPECT_EQ(press("Lou Reed"), 6);
    // The second round shows that repeating a term that failed is reported again.
    for (int i = 0; i < 2; ++i) {
        find->txtSearch()->setText("Moe Tucker");
        services.clearLog();
        QTest::mouseClick(find->btnFind(), Qt::LeftButton);
        ASSERT_EQ(services.boxes().size(), 1);
        EXPECT_EQ(services.boxes()[0].prompt, "Record not found");
        EXPECT_EQ(caption(), "Record: 6");
    }
}

} // namespace

namespace {

TEST_F(FindAgainTest, APressWhoseWriteBackIsRefusedIsDoneAgainByTheNext) {
    EXPECT_EQ(press("nico"), 2);
    type(field(7), "MCMLXVII");
    find->txtSearch()->setText("nico");
    services.clearLog();
    QTest::mouseClick(find->btnFind(), Qt::LeftButton);
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_TRUE(services.boxes()[0].prompt.startsWith("Year Recorded accepts"));
    // The match at record 4 was not reached, because the year typed on record 2 could not be
    // stored.
    EXPECT_EQ(caption(), "Record: 2");
    type(field(7), "1967");
    // Still on record 2, the repeated press searches on from there and gives 4; had the refused
    // press counted as a landing, it would give 5.
    EXPECT_EQ(press("nico"), 4);
    EXPECT_EQ(stored("SELECT YearRecorded FROM Alblums WHERE Alblum_ID = 2"), "1967");
}

} // namespace
