#include "album_list_fixture.h"
#include "window/window_fixture.h"

#include "browse/browse_window.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

using namespace cw;
using namespace cw::test;

namespace {

const QStringList kRows{
    "'Björk', 'Post', 'One Little Indian', 'CD', 'Pop', '12.50', 1995, '1996-12-16', 'Line "
    "one\nLine two'",
    "'Nick Drake', 'Pink Moon', 'Island', 'LP', 'Folk', NULL, 1972, NULL, NULL",
    "'Can', 'Tago Mago', 'United Artists', 'LP', 'Rock', NULL, 1971, NULL, NULL",
};

class BrowseWindowTest : public WindowFixture {
protected:
    void SetUp() override {
        settingsInTempFolder(settingsDir);
        makeCatalogue(kRows);
        startWindow();
    }
    BrowseWindow* open() {
        window->action("mnuBrowseAlbums")->trigger();
        BrowseWindow* list = window->browseWindow();
        if (list) {
            QApplication::setActiveWindow(list);
            settle(*list->model());
        }
        return list;
    }
    // The window writes its place into the settings as it goes, so it goes before their folder.
    void TearDown() override { window.reset(); }
    QString cell(BrowseWindow* list, int row, int column) const {
        return list->model()->index(row, column).data().toString();
    }
    QTemporaryDir settingsDir;
};

TEST_F(BrowseWindowTest, OpensAsATopLevelWindowShowingValuesAsTheMainWindowDoes) {
    QAction* action = window->action("mnuBrowseAlbums");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
    BrowseWindow* list = open();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Albums"));
    EXPECT_TRUE(list->isWindow());
    EXPECT_EQ(list->parentWidget(), nullptr); // no transient dialog: its own taskbar entry
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(cell(list, 0, 0), QStringLiteral("Björk"));
    EXPECT_EQ(cell(list, 0, 7), QStringLiteral("12/16/1996")); // the fixed test locale
    EXPECT_EQ(cell(list, 0, 8), QStringLiteral("Line one"));
    EXPECT_EQ(list->countLabel()->text(), QStringLiteral("3 albums"));
    for (QWidget* w :
         {static_cast<QWidget*>(list->filterBox()), static_cast<QWidget*>(list->wholeFieldBox()),
          static_cast<QWidget*>(list->table()), static_cast<QWidget*>(list->exportButton())}) {
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
    // The same window again, not a second one.
    action->trigger();
    EXPECT_EQ(window->browseWindow(), list);
}

TEST_F(BrowseWindowTest, TypingFiltersAndEscClears) {
    BrowseWindow* list = open();
    ASSERT_NE(list, nullptr);
    list->table()->setFocus();
    QTest::keyClicks(list->table(), "isl"); // type-ahead goes on in the filter
    EXPECT_EQ(list->filterBox()->text(), QStringLiteral("isl"));
    ASSERT_TRUE(settle(*list->model()));
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(cell(list, 0, 0), QStringLiteral("Nick Drake"));
    EXPECT_EQ(list->countLabel()->text(), QStringLiteral("1 of 3 albums"));
    QTest::keyClick(list->filterBox(), Qt::Key_Escape);
    EXPECT_TRUE(list->filterBox()->text().isEmpty());
    ASSERT_TRUE(settle(*list->model()));
    EXPECT_EQ(list->model()->rowCount(), 3);
}

TEST_F(BrowseWindowTest, EnterMakesTheAlbumCurrentInTheMainWindowWithTheFocusInArtist) {
    BrowseWindow* list = open();
    ASSERT_NE(list, nullptr);
    // A pending edit in the main window is written back first, as Find's landing does.
    type(field(Field::Title), QStringLiteral("Post (edited)"));
    list->table()->setFocus();
    list->setCurrentRow(2);
    QTest::keyClick(list->table(), Qt::Key_Return);
    EXPECT_EQ(text(fieldIndex(Field::Artist)), QStringLiteral("Can"));
    // The window's own focus: offscreen, activating a window does not move the application's.
    EXPECT_EQ(window->focusWidget(), window->txtFields(Field::Artist));
    EXPECT_EQ(stored("SELECT Title FROM Alblums WHERE Alblum_ID = 1"),
              QStringLiteral("Post (edited)"));
    // The list follows: the edit shows there at once.
    EXPECT_EQ(cell(list, 0, 1), QStringLiteral("Post (edited)"));
}

TEST_F(BrowseWindowTest, FollowsNewRecordsAndDeletesOfTheMainWindow) {
    BrowseWindow* list = open();
    ASSERT_NE(list, nullptr);
    QApplication::setActiveWindow(window.get());
    window->action("mnuNewRecord")->trigger();
    type(field(Field::Artist), QStringLiteral("Talk Talk"));
    window->action("mnuFirstRecord")->trigger(); // stores the new record
    ASSERT_EQ(list->model()->rowCount(), 4);
    EXPECT_EQ(cell(list, 3, 0), QStringLiteral("Talk Talk"));
    services.queueAnswer(MessageAnswer::Yes);
    window->action("mnuDeleteRecord")->trigger(); // the first record
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(cell(list, 0, 0), QStringLiteral("Nick Drake"));
    // Another program's change shows when the list is next activated.
    execSql(path, "UPDATE Alblums SET Artist = 'Neu!' WHERE Alblum_ID = 3");
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(list, &activate);
    EXPECT_EQ(cell(list, 1, 0), QStringLiteral("Neu!"));
}

TEST_F(BrowseWindowTest, CopiesTheSelectedRowsAsTabSeparatedTextWithAHeader) {
    BrowseWindow* list = open();
    ASSERT_NE(list, nullptr);
    list->table()->setFocus();
    list->setCurrentRow(1);
    QTest::keyClick(list->table(), Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Artist\tTitle\tLabel\tMusic Type\tMedia Type\tValue\t"
                                       "Year Recorded\tDate Purchased\tNotes"));
    EXPECT_EQ(lines[1], QStringLiteral("Nick Drake\tPink Moon\tIsland\tFolk\tLP\t\t1972\t\t"));
}

TEST_F(BrowseWindowTest, ShowFilteredOpensTheListHoldingOneField) {
    window->showAlbumsFiltered(Field::MediaType, QStringLiteral("lp"));
    BrowseWindow* list = window->browseWindow();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(settle(*list->model()));
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(cell(list, 0, 0), QStringLiteral("Nick Drake"));
    EXPECT_EQ(cell(list, 1, 0), QStringLiteral("Can"));
}

TEST_F(BrowseWindowTest, ExportsTheFilteredSortedListAsFileExportWritesIt) {
    BrowseWindow* list = open();
    ASSERT_NE(list, nullptr);
    list->filterBox()->setText(QStringLiteral("n")); // Björk's label, Nick Drake, Can
    QTest::mouseClick(list->table()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(list->table()->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
    ASSERT_TRUE(settle(*list->model()));
    ASSERT_EQ(list->model()->query().sortColumn, Field::Artist);
    const QString csv = dir.file(QStringLiteral("list.csv"));
    window->setTransferFileChooser([&](bool) { return csv; });
    services.queueAnswer(MessageAnswer::Ok);
    QTest::mouseClick(list->exportButton(), Qt::LeftButton);
    EXPECT_EQ(readAll(csv),
              QByteArray("Artist,Title,Label,Music Type,Media Type,Value,Year Recorded,Date "
                         "Purchased,Notes\r\n"
                         "Björk,Post,One Little Indian,Pop,CD,12.50,1995,1996-12-16,\"Line "
                         "one\nLine two\"\r\n"
                         "Can,Tago Mago,United Artists,Rock,LP,,1971,,\r\n"
                         "Nick Drake,Pink Moon,Island,Folk,LP,,1972,,\r\n"));
}

TEST_F(BrowseWindowTest, HomeAndEndGoToTheFirstAndLastAlbum) {
    BrowseWindow* list = open();
    ASSERT_NE(list, nullptr);
    list->table()->setFocus();
    list->setCurrentRow(1);
    QTest::keyClick(list->table(), Qt::Key_End);
    EXPECT_EQ(list->currentRow(), 2);
    QTest::keyClick(list->table(), Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(list->selection().count(), 3);
}

// The table holds a window of the list; the keys and the scroll bar move over all of it.
TEST_F(BrowseWindowTest, MovesOverAListLongerThanTheTableHolds) {
    execSql(path, "WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                  "INSERT INTO Alblums (Alblum_ID, Artist) SELECT i, 'Album ' || i FROM n");
    BrowseWindow* list = open();
    ASSERT_NE(list, nullptr);
    list->resize(700, 400);
    list->show();
    ASSERT_EQ(list->model()->rowCount(), 2000);
    EXPECT_LT(list->table()->model()->rowCount(), 2000); // the table sees a window
    list->table()->setFocus();
    QTest::keyClick(list->table(), Qt::Key_End);
    EXPECT_EQ(list->currentRow(), 1999);
    EXPECT_EQ(list->scrollBar()->value(), list->scrollBar()->maximum());
    EXPECT_EQ(list->table()->currentIndex().data().toString(), QStringLiteral("Album 2000"));
    QTest::keyClick(list->table(), Qt::Key_PageUp);
    EXPECT_LT(list->currentRow(), 1999);
    list->scrollBar()->setValue(1000); // a drag to the middle
    EXPECT_EQ(list->table()->model()->index(list->table()->rowAt(1), 0).data().toString(),
              QStringLiteral("Album 1001"));
    QTest::keyClick(list->table(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(list->table(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), 2001);
}

// A filtered, sorted list follows too: an edit that takes an album out of the filter takes it
// out of the list.
TEST_F(BrowseWindowTest, AFilteredSortedListFollowsAnEditOfTheMainWindow) {
    BrowseWindow* list = open();
    ASSERT_NE(list, nullptr);
    list->filterBox()->setText(QStringLiteral("r")); // Björk, Nick Drake, United Artists
    list->model()->sort(0, Qt::DescendingOrder);
    ASSERT_TRUE(settle(*list->model()));
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(cell(list, 0, 0), QStringLiteral("Nick Drake"));
    QApplication::setActiveWindow(window.get());
    window->action("mnuNextRecord")->trigger(); // Nick Drake
    type(field(Field::Artist), QStringLiteral("Nelson"));
    window->action("mnuFirstRecord")->trigger(); // stores the edit
    ASSERT_TRUE(settle(*list->model()));
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(cell(list, 0, 0), QStringLiteral("Can"));
    EXPECT_EQ(cell(list, 1, 0), QStringLiteral("Björk"));
}

} // namespace

// A list held to one field by the statistics says so, and Esc lets it go.
TEST_F(BrowseWindowTest, AListHeldToOneFieldSaysWhichAndEscShowsAllAgain) {
    window->showAlbumsFiltered(Field::MediaType, QStringLiteral("LP"));
    BrowseWindow* list = window->browseWindow();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(settle(*list->model()));
    EXPECT_EQ(list->countLabel()->text(),
              QStringLiteral("2 of 3 albums whose Media Type is \u201cLP\u201d (Esc shows all)"));
    window->showAlbumsFiltered(Field::YearRecorded, 1970LL, 1979LL);
    ASSERT_TRUE(settle(*list->model()));
    EXPECT_EQ(list->countLabel()->text(),
              QStringLiteral("2 of 3 albums with Year Recorded 1970 to 1979 (Esc shows all)"));
    // Esc in the table, as in the empty filter box, shows every album.
    list->table()->setFocus();
    QTest::keyClick(list->table(), Qt::Key_Escape);
    ASSERT_TRUE(settle(*list->model()));
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->countLabel()->text(), QStringLiteral("3 albums"));
}

// While a sort is read the count says so, not a bare total beside a busy bar.
TEST_F(BrowseWindowTest, TheCountSaysASortIsBeingRead) {
    BrowseWindow* list = open();
    ASSERT_NE(list, nullptr);
    QHeaderView* header = list->table()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, 5));
    // Before the window's thread has polled the read once.
    EXPECT_EQ(list->countLabel()->text(), QStringLiteral("Sorting 3 albums by Title\u2026"));
    ASSERT_TRUE(settle(*list->model()));
    EXPECT_EQ(list->countLabel()->text(), QStringLiteral("3 albums"));
}

// With no widths of the user's yet, a label of a few words is read whole.
TEST_F(BrowseWindowTest, TheColumnsFirstOpenWideEnoughForTheirNames) {
    BrowseWindow* list = open();
    ASSERT_NE(list, nullptr);
    const QFontMetrics metrics = list->table()->fontMetrics();
    QHeaderView* header = list->table()->horizontalHeader();
    EXPECT_GT(header->sectionSize(2), metrics.horizontalAdvance(cell(list, 0, 2)) + 8);
    EXPECT_GT(header->sectionSize(1),
              metrics.horizontalAdvance(QStringLiteral("Tago Mago (Live)")));
}

// An edit of the main window re-sorts a sorted list; until the new order is read (seconds at
// millions) the rows and the current one stay, read afresh, then take their new places.
TEST_F(BrowseWindowTest, ASortedListStaysReadableWhileAnEditIsReSorted) {
    BrowseWindow* list = open();
    ASSERT_NE(list, nullptr);
    list->model()->sort(0, Qt::AscendingOrder); // Björk, Can, Nick Drake
    ASSERT_TRUE(settle(*list->model()));
    list->setCurrentRow(1);
    QApplication::setActiveWindow(window.get());
    window->action("mnuNextRecord")->trigger(); // Nick Drake
    type(field(Field::Artist), QStringLiteral("Aphex Twin"));
    window->action("mnuFirstRecord")->trigger(); // stores the edit; the list re-sorts
    ASSERT_TRUE(list->model()->isReading());
    EXPECT_EQ(cell(list, 2, 0), QStringLiteral("Aphex Twin")); // its old place, its new value
    EXPECT_EQ(cell(list, 1, 0), QStringLiteral("Can"));
    EXPECT_EQ(list->currentRow(), 1);
    // Another edit before that order is read: the rows still stay.
    window->action("mnuLastRecord")->trigger(); // Can
    type(field(Field::Artist), QStringLiteral("Zappa"));
    window->action("mnuFirstRecord")->trigger();
    EXPECT_EQ(cell(list, 1, 0), QStringLiteral("Zappa"));
    ASSERT_TRUE(settle(*list->model()));
    EXPECT_EQ(shownKeys(*list->model()), (std::vector<std::int64_t>{2, 1, 3}));
    EXPECT_EQ(cell(list, 2, 0), QStringLiteral("Zappa"));
}

// While a filtered list is sorted, the count grows with the rows placed and the bar says no
// share it cannot know.
TEST_F(BrowseWindowTest, AFilteredSortSaysWhatItHasFoundAndNoFalseShare) {
    execSql(path, "WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
                  "INSERT INTO Alblums (Alblum_ID, Artist) SELECT i, 'Album ' || (i % 977) FROM n");
    BrowseWindow* list = open();
    ASSERT_NE(list, nullptr);
    list->filterBox()->setText(QStringLiteral("album"));
    ASSERT_TRUE(settle(*list->model()));
    const auto* progress = list->findChild<QProgressBar*>(QStringLiteral("prgSort"));
    ASSERT_NE(progress, nullptr);
    int midway = 0;
    QObject::connect(list->model(), &AlbumListModel::progressed, list, [&] {
        if (!list->model()->isReading() || list->model()->rowCount() == 0) {
            return;
        }
        ++midway;
        EXPECT_FALSE(list->countLabel()->text().startsWith(QStringLiteral("0 of")))
            << list->countLabel()->text().toStdString();
        EXPECT_EQ(progress->maximum(), 0) << progress->value(); // busy, not a share
    });
    list->model()->sort(0, Qt::AscendingOrder);
    ASSERT_TRUE(settle(*list->model()));
    EXPECT_GT(midway, 0);
    EXPECT_EQ(list->countLabel()->text(), QStringLiteral("59,997 of 60,000 albums"));
}
