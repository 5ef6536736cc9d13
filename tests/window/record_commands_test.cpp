/*
 * Drives the record window by its shortcut keys and checks both what it shows and what reaches the
 * database. A test fills a catalogue with SQL rows, opens the window on it, presses keys or types,
 * then compares the boxes and caption with the expected record and queries the stored file.
 * Message boxes, beeps and pointer changes land in the recording services, whose log is cleared
 * where a test counts anew. Many tests rest on one rule: an edit stays in the boxes until the
 * record is left, by a move or by closing, and is stored or refused then.
 */
#include "window_fixture.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>

using namespace cw;
using cw::test::WindowFixture;

namespace {

// Each row is an SQL value list: artist, title, label, media type, music type, value, year, date
// and notes. The keys come out as 1, 2 and 3, and the tests below count on them and on the order.
const QStringList kThree{
    "'Nick Drake', 'Pink Moon', 'Island', 'Vinyl', 'Folk', '$30', 1972, '1996-12-16', 'Mint'",
    "'Björk', 'Post', 'One Little Indian', 'Compact Disc', 'Dance', '$12', 1995, NULL, NULL",
    "'Miles Davis', 'Kind of Blue', 'Columbia', 'Vinyl', 'Jazz', NULL, 1959, NULL, 'Mono'",
};

class RecordCommandsTest : public WindowFixture {};

TEST_F(RecordCommandsTest, OpensOnTheFirstRecordWithItsValuesShown) {
    makeCatalogue(kThree);
    startWindow();
    EXPECT_EQ(caption(), "Record: 1");
    EXPECT_EQ(text(1), "Nick Drake");
    EXPECT_EQ(text(2), "Pink Moon");
    EXPECT_EQ(window->cboMedium()->currentText(), "Vinyl");
    EXPECT_EQ(window->cboMusicType()->currentText(), "Folk");
    EXPECT_EQ(text(7), "1972");
    EXPECT_EQ(text(8), "12/16/1996");
    EXPECT_EQ(text(0), "1");
    EXPECT_FALSE(field(1)->isReadOnly());
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_EQ(services.mousePointer(), PointerDefault);
}

// The caption and the read-only notice share the band without covering each other, whatever
// the record number's length.
TEST_F(RecordCommandsTest, BandShowsTheWholeCaptionBesideTheReadOnlyNotice) {
    makeCatalogue(kThree);
    window = std::make_unique<frmDataEnt>(services, path);
    // ReadOnly has to be set before Form_Load, which is why this test builds the window itself and
    // does not call startWindow.
    window->Data1()->ReadOnly = true;
    ASSERT_TRUE(window->Form_Load());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    const auto* band = window->Data1();
    const auto* captionLabel = band->findChild<QLabel*>(QStringLiteral("Data1Caption"));
    const auto* notice = band->findChild<QLabel*>(QStringLiteral("Data1ReadOnlyNotice"));
    ASSERT_TRUE(captionLabel && notice);
    ASSERT_TRUE(notice->isVisible());
    for (const QString& text :
         {QStringLiteral("Record: 1"), QStringLiteral("Record: 10,000,000")}) {
        window->Data1()->setCaption(text);
        QCoreApplication::processEvents();
        EXPECT_EQ(caption(), text);
        // A label narrower than its size hint would cut its text, so the width is checked for a
        // short caption and for one with an eight-digit number.
        EXPECT_GE(captionLabel->width(), captionLabel->sizeHint().width()) << text.toStdString();
        EXPECT_GE(notice->width(), notice->sizeHint().width());
        EXPECT_FALSE(captionLabel->geometry().intersects(notice->geometry()));
        EXPECT_TRUE(band->contentsRect().contains(captionLabel->geometry()));
        EXPECT_TRUE(band->contentsRect().contains(notice->geometry()));
    }
}

TEST_F(RecordCommandsTest, EmptyCatalogueRefusesEveryMoveWithBeepAndMessage) {
    makeCatalogue();
    startWindow();
    // With no current record the caption counts 0 and the boxes are read-only, so nothing can be
    // typed that has no record to go to.
    EXPECT_EQ(caption(), "Record: 0");
    EXPECT_TRUE(field(1)->isReadOnly());
    EXPECT_TRUE(text(1).isEmpty());
    struct Case {
        int key;
        const char* message;
    };
    const Case cases[] = {{Qt::Key_F5, "You are at the first record."},
                          {Qt::Key_F6, "You are at the last record."},
                          {Qt::Key_F2, "You are at the last record."},
                          {Qt::Key_F3, "You are at the first record."}};
    for (const Case& c : cases) {
        services.clearLog();
        key(c.key);
        ASSERT_EQ(services.boxes().size(), 1) << c.message;
        EXPECT_EQ(services.boxes()[0].prompt, c.message);
        EXPECT_EQ(services.boxes()[0].style, 48);
        EXPECT_EQ(services.boxes()[0].title, "Cratewise 1.0");
        EXPECT_EQ(services.beeps(), 1);
        // The beep comes before the box.
        EXPECT_EQ(services.events().front().kind, RecordingWindowServices::EventKind::Beep);
    }
    services.clearLog();
    // Delete without a current record does nothing at all: no question, no beep.
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(services.events().isEmpty());
}

TEST_F(RecordCommandsTest, MovesFollowTheFlagsPastEitherEnd) {
    makeCatalogue(kThree);
    startWindow();
    key(Qt::Key_F6);
    EXPECT_EQ(caption(), "Record: 3");
    EXPECT_EQ(text(1), "Miles Davis");
    key(Qt::Key_F2); // past the end: no current record
    EXPECT_EQ(caption(), "Record: 0");
    EXPECT_TRUE(text(1).isEmpty());
    EXPECT_TRUE(field(1)->isReadOnly());
    EXPECT_TRUE(services.boxes().isEmpty());
    // Stepping off the end is allowed once and in silence; a second step is refused, because the
    // set already stands past its last record.
    key(Qt::Key_F2);
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_EQ(services.boxes()[0].prompt, "You are at the last record.");
    key(Qt::Key_F3); // from past the end back onto the last
    EXPECT_EQ(caption(), "Record: 3");
    key(Qt::Key_F2);
    key(Qt::Key_F5); // First moves from past the end
    EXPECT_EQ(caption(), "Record: 1");
    key(Qt::Key_F3); // before the start
    EXPECT_EQ(caption(), "Record: 0");
    services.clearLog();
    key(Qt::Key_F3);
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_EQ(services.boxes()[0].prompt, "You are at the first record.");
    key(Qt::Key_F6); // Last moves from before the start
    EXPECT_EQ(caption(), "Record: 3");
    key(Qt::Key_F3);
    EXPECT_EQ(caption(), "Record: 2");
    EXPECT_EQ(text(1), "Björk");
}

TEST_F(RecordCommandsTest, EachMoveShowsTheHourglassUntilReposition) {
    makeCatalogue(kThree);
    startWindow();
    services.clearLog();
    key(Qt::Key_F2);
    EXPECT_EQ(services.pointerChanges(), QList<int>({PointerHourglass, PointerDefault}));
    EXPECT_EQ(services.mousePointer(), PointerDefault);
}

TEST_F(RecordCommandsTest, AnEditIsStoredWhenTheRecordIsLeft) {
    makeCatalogue(kThree);
    startWindow();
    type(field(1), "Nick Drake (remaster)");
    key(Qt::Key_F2);
    EXPECT_EQ(stored("SELECT Artist FROM Alblums WHERE Alblum_ID = 1"), "Nick Drake (remaster)");
    key(Qt::Key_F3);
    EXPECT_EQ(text(1), "Nick Drake (remaster)");
    // Untouched fields are not rewritten.
    EXPECT_EQ(stored("SELECT typeof(YearRecorded) FROM Alblums WHERE Alblum_ID = 1"), "integer");
    EXPECT_EQ(stored("SELECT DatePurchased FROM Alblums WHERE Alblum_ID = 1"), "1996-12-16");
}

TEST_F(RecordCommandsTest, EditsOfEveryKindOfFieldRoundTrip) {
    makeCatalogue(kThree);
    startWindow();
    type(window->cboMedium(), "Laserdisc");
    type(field(7), "2001");
    // 2000 is a leap year, being divisible by 400, so this date is real and is stored as
    // 2000-02-29.
    type(field(8), "2/29/2000");
    type(window->notesField(), "Signed");
    type(field(6), ""); // clears the value
    key(Qt::Key_F2);
    // In SQL, joining a NULL with || makes the whole result NULL, so the cleared value goes
    // through ifnull to keep the rest readable.
    EXPECT_EQ(stored("SELECT MediaType || '|' || YearRecorded || '|' || DatePurchased || '|' || "
                     "Notes || '|' || ifnull(Value, 'null') FROM Alblums WHERE Alblum_ID = 1"),
              "Laserdisc|2001|2000-02-29|Signed|null");
    // The F2 above moved to record 2, so this date belongs to that record and F3 stores it on the
    // way back.
    type(field(8), "1999-01-31"); // ISO is accepted too
    key(Qt::Key_F3);
    EXPECT_EQ(stored("SELECT DatePurchased FROM Alblums WHERE Alblum_ID = 2"), "1999-01-31");
    key(Qt::Key_F2);
    EXPECT_EQ(text(8), "1/31/1999");
}

TEST_F(RecordCommandsTest, NewRecordTypedThenLeftIsStored) {
    makeCatalogue(kThree);
    startWindow();
    key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(text(1).isEmpty());
    EXPECT_FALSE(field(1)->isReadOnly());
    type(field(1), "");
    // The name goes in through insert in one piece, not key by key. It must count as an edit all
    // the same, or the new record would be dropped as untouched when F2 leaves it.
    field(1)->insert(QStringLiteral("Arvo Pärt"));
    key(Qt::Key_F2);
    EXPECT_EQ(stored("SELECT Artist FROM Alblums WHERE Alblum_ID = 4"), "Arvo Pärt");
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums"), "4");
}

TEST_F(RecordCommandsTest, NewRecordLeftUntouchedIsNotStored) {
    makeCatalogue(kThree);
    startWindow();
    key(Qt::Key_N, Qt::ControlModifier);
    key(Qt::Key_F3);
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums"), "3");
}

TEST_F(RecordCommandsTest, NewRecordOnAnEmptyCatalogueIsStoredByTheNextMove) {
    makeCatalogue();
    startWindow();
    key(Qt::Key_N, Qt::ControlModifier);
    type(field(1), "First album");
    // On an empty set F2 alone would be refused, but a typed new record is stored first, so no
    // message comes and F5 finds the record.
    key(Qt::Key_F2);
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_EQ(stored("SELECT Artist FROM Alblums"), "First album");
    key(Qt::Key_F5);
    EXPECT_EQ(text(1), "First album");
    EXPECT_EQ(caption(), "Record: 1");
}

// An untouched new record would only be dropped by leaving it, so where the flags refuse the
// move the command refuses it as usual and the new record stays ready for input; once
// something is typed, the same key stores it.
TEST_F(RecordCommandsTest, UntouchedNewRecordWhereTheFlagsRefuseStaysPending) {
    struct Case {
        const char* what;
        QStringList rows;
        // They bring the set to the side where the move is refused: from record 3, F2 goes past
        // the end; from record 1, F3 goes before the start.
        std::vector<int> before; // keys pressed before Ctrl+N
        int key;
        const char* message;
    };
    const Case cases[] = {
        {"empty, First", {}, {}, Qt::Key_F5, "You are at the first record."},
        {"empty, Last", {}, {}, Qt::Key_F6, "You are at the last record."},
        {"empty, Next", {}, {}, Qt::Key_F2, "You are at the last record."},
        {"empty, Previous", {}, {}, Qt::Key_F3, "You are at the first record."},
        {"past the end, Next",
         kThree,
         {Qt::Key_F6, Qt::Key_F2},
         Qt::Key_F2,
         "You are at the last record."},
        {"before the start, Previous",
         kThree,
         {Qt::Key_F3},
         Qt::Key_F3,
         "You are at the first record."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window goes before its file is removed, since it holds the catalogue open; a new
        // file then lets each case begin with its own rows.
        window.reset();
        QFile::remove(path);
        makeCatalogue(c.rows);
        startWindow();
        for (int k : c.before) {
            key(k);
        }
        key(Qt::Key_N, Qt::ControlModifier);
        services.clearLog();
        key(c.key);
        ASSERT_EQ(services.boxes().size(), 1);
        EXPECT_EQ(services.boxes()[0].prompt, c.message);
        EXPECT_EQ(services.beeps(), 1);
        EXPECT_EQ(caption(), "Record: 0");
        // The box is writable though the caption says 0: the pending new record takes input
        // without being counted.
        EXPECT_FALSE(field(1)->isReadOnly());
        // What is typed now is not lost: the same key stores it.
        services.clearLog();
        type(field(1), "Typed after");
        key(c.key);
        EXPECT_TRUE(services.boxes().isEmpty());
        EXPECT_EQ(stored("SELECT count(*) FROM Alblums WHERE Artist = 'Typed after'"), "1");
    }
}

TEST_F(RecordCommandsTest, DeleteAnsweredNoChangesNothing) {
    makeCatalogue(kThree);
    startWindow();
    key(Qt::Key_F2);
    // The answer must be waiting before the key is pressed, because the question is asked and
    // answered while the key is handled.
    services.queueAnswer(MessageAnswer::No);
    key(Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_EQ(services.boxes()[0].prompt, "Delete the current record?");
    EXPECT_EQ(services.boxes()[0].style, 36);
    EXPECT_EQ(services.boxes()[0].title, "Delete Record");
    EXPECT_EQ(caption(), "Record: 2");
    EXPECT_EQ(text(1), "Björk");
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums"), "3");
}

TEST_F(RecordCommandsTest, DeleteAnsweredYesShowsTheRecordThatFollowed) {
    makeCatalogue(kThree);
    startWindow();
    key(Qt::Key_F2);
    services.queueAnswer(MessageAnswer::Yes);
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(text(1), "Miles Davis");
    // The caption gives the position in the set, not the key: with key 2 gone, the record with key
    // 3 moves up to second place.
    EXPECT_EQ(caption(), "Record: 2");
    EXPECT_EQ(stored("SELECT group_concat(Alblum_ID) FROM Alblums"), "1,3");
    // Deleting the last record leaves the set past its end.
    services.queueAnswer(MessageAnswer::Yes);
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(caption(), "Record: 0");
    EXPECT_TRUE(field(1)->isReadOnly());
    EXPECT_EQ(services.mousePointer(), PointerDefault);
}

TEST_F(RecordCommandsTest, CreateStoresTwoEmptyRecordsWithTheirOwnKeys) {
    makeCatalogue(kThree);
    startWindow();
    // Unlike Ctrl+N, this stores the record at once, without waiting for input or a move. The
    // second call therefore gets key 5, after the 4 of the first.
    window->createRecordAtOnce();
    window->createRecordAtOnce();
    EXPECT_EQ(stored("SELECT group_concat(Alblum_ID) FROM Alblums WHERE Alblum_ID > 3"), "4,5");
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums WHERE Alblum_ID > 3 AND Artist IS NULL AND "
                     "Title IS NULL AND YearRecorded IS NULL AND Notes IS NULL"),
              "2");
    EXPECT_EQ(caption(), "Record: 5");
    EXPECT_TRUE(text(1).isEmpty());
}

TEST_F(RecordCommandsTest, RefusedValuesKeepTheRecordAndTheInput) {
    makeCatalogue(kThree);
    struct Case {
        const char* what;
        // The boxes are reached through a function because this table is filled before startWindow
        // has made the window.
        std::function<QWidget*(frmDataEnt&)> box;
        QString input;
        const char* message;
    };
    // 40000 lies above 32767, the top of a signed 16-bit number; February 1996 had 29 days, so the
    // 30th is refused; 21 letters are one more than the music type accepts.
    const Case cases[] = {
        {"year", [](frmDataEnt& w) { return w.txtFields(7); }, "19x6",
         "Year Recorded accepts a whole number from -32768 to 32767."},
        {"year range", [](frmDataEnt& w) { return w.txtFields(7); }, "40000",
         "Year Recorded accepts a whole number from -32768 to 32767."},
        {"date", [](frmDataEnt& w) { return w.txtFields(8); }, "2/30/1996",
         "Date Purchased accepts a date such as 12/16/1996 or 1996-12-16."},
        {"combo", [](frmDataEnt& w) { return w.cboMusicType(); }, QString(21, QLatin1Char('m')),
         "Music Type accepts up to 20 characters."},
    };
    startWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, since the case before it stored its corrected record.
        const QByteArray before = test::storedContent(path);
        services.clearLog();
        type(c.box(*window), c.input);
        // A valid edit goes in beside the bad one, to show that a record is stored whole or not at
        // all: the title must stay in its box and out of the file.
        type(field(2), "Changed title");
        key(Qt::Key_F2);
        ASSERT_EQ(services.boxes().size(), 1);
        EXPECT_EQ(services.boxes()[0].prompt, c.message);
        EXPECT_EQ(services.boxes()[0].title, "Cratewise 1.0")
            << services.boxes()[0].prompt.toStdString();
        EXPECT_EQ(caption(), "Record: 1");
        EXPECT_EQ(text(2), "Changed title");
        const QWidget* box = c.box(*window);
        const QString shown = qobject_cast<const QComboBox*>(box)
                                  ? qobject_cast<const QComboBox*>(box)->currentText()
                                  : qobject_cast<const QLineEdit*>(box)->text();
        EXPECT_EQ(shown, c.input);
        EXPECT_EQ(test::storedContent(path), before);
        EXPECT_EQ(services.mousePointer(), PointerDefault);
        // Corrected, the same edit stores.
        type(c.box(*window), "");
        key(Qt::Key_F2);
        EXPECT_EQ(caption(), "Record: 2");
        EXPECT_EQ(stored("SELECT Title FROM Alblums WHERE Alblum_ID = 1"), "Changed title");
        key(Qt::Key_F5);
    }
}

TEST_F(RecordCommandsTest, CloseBoxAndExitBothStoreAPendingEdit) {
    makeCatalogue(kThree);
    startWindow();
    type(field(1), "Closed");
    QSignalSpy end(window.get(), &frmDataEnt::endProgram);
    window->close();
    EXPECT_EQ(end.count(), 1);
    EXPECT_EQ(stored("SELECT Artist FROM Alblums WHERE Alblum_ID = 1"), "Closed");

    // The first window must be gone before another opens the same catalogue, or the second would
    // be refused.
    window.reset();
    startWindow();
    type(field(2), "Exited");
    QSignalSpy end2(window.get(), &frmDataEnt::endProgram);
    window->action("mnuExit")->trigger();
    EXPECT_EQ(end2.count(), 1);
    EXPECT_EQ(stored("SELECT Title FROM Alblums WHERE Alblum_ID = 1"), "Exited");
}

TEST_F(RecordCommandsTest, CloseWithARefusedEditKeepsTheWindowOpen) {
    makeCatalogue(kThree);
    startWindow();
    type(field(7), "soon");
    QSignalSpy end(window.get(), &frmDataEnt::endProgram);
    // Closing tries to store first. The text is no number, so the store is refused, the close is
    // called off and endProgram is not sent.
    window->close();
    EXPECT_EQ(end.count(), 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(text(7), "soon");
    ASSERT_EQ(services.boxes().size(), 1);
}

TEST_F(RecordCommandsTest, SecondWindowOnTheSameCatalogueIsRefused) {
    makeCatalogue(kThree);
    startWindow();
    RecordingWindowServices second;
    frmDataEnt other(second, path);
    ASSERT_TRUE(other.Form_Load());
    // The catalogue is opened from the event loop after Form_Load has returned true, so the
    // refusal arrives while these events are processed.
    QCoreApplication::processEvents();
    ASSERT_EQ(second.boxes().size(), 1);
    EXPECT_TRUE(second.boxes()[0].prompt.startsWith("Data error event hit err:"));
    EXPECT_TRUE(second.boxes()[0].prompt.contains("is in use by a Cratewise that cannot be asked"));
    EXPECT_EQ(second.boxes()[0].title, "Cratewise");
    EXPECT_EQ(second.boxes()[0].style, 0);
    EXPECT_TRUE(other.lineField(1)->text().isEmpty());
    EXPECT_TRUE(other.lineField(1)->isReadOnly());
    // The first goes on untouched.
    QApplication::setActiveWindow(window.get());
    window->txtFields(1)->setFocus();
    key(Qt::Key_F2);
    EXPECT_EQ(caption(), "Record: 2");
}

TEST_F(RecordCommandsTest, MissingCatalogueAtOpenIsReportedOnce) {
    makeCatalogue(kThree);
    window = std::make_unique<frmDataEnt>(services, path);
    ASSERT_TRUE(window->Form_Load());
    // The file is removed after Form_Load but before events run, while the catalogue is not yet
    // open. Opening it then fails, and a single message names the path.
    QFile::remove(path);
    QCoreApplication::processEvents();
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_TRUE(services.boxes()[0].prompt.startsWith("Data error event hit err:Cannot open"));
    EXPECT_TRUE(services.boxes()[0].prompt.contains(path));
    EXPECT_TRUE(window->lineField(1)->isReadOnly());
    // Commands then say why instead of crashing.
    services.clearLog();
    key(Qt::Key_F2);
    EXPECT_EQ(services.boxes().size(), 1);
}

} // namespace
