// Another program deletes records while the window shows the catalogue.
#include "window_fixture.h"

#include "main_window/import_summary_dialog.h"
#include "transfer/csv_import.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <functional>

using namespace cw;
using cw::test::WindowFixture;

namespace {

const QStringList kFour{
    "'Nick Drake', 'Pink Moon', 'Island', 'Vinyl', 'Folk', '$30', 1972, '1996-12-16', X'00FF'",
    "'Björk', 'Post', 'One Little Indian', 'Compact Disc', 'Dance', '$12', 1995, NULL, NULL",
    "'Miles Davis', 'Kind of Blue', 'Columbia', 'Vinyl', 'Jazz', NULL, 1959, NULL, 'Mono'",
    "'Nina Simone', 'Pastel Blues', 'Philips', NULL, NULL, NULL, 1965, NULL, NULL",
};

class DeletedMeanwhileTest : public WindowFixture {
protected:
    void SetUp() override {
        makeCatalogue(kFour);
        startWindow();
    }
    void deleteElsewhere(const char* keys) {
        test::execSql(
            path,
            (QByteArray("DELETE FROM Alblums WHERE Alblum_ID IN (") + keys + ")").constData());
    }
    QString count() const { return stored("SELECT count(*) FROM Alblums"); }
    // The question about an edit whose record has gone, the one box expected.
    void expectTheQuestion() const {
        ASSERT_EQ(services.boxes().size(), 1);
        const auto& box = services.boxes().first();
        EXPECT_EQ(box.style, MsgYesNoCancelQuestion);
        EXPECT_EQ(box.title, "Cratewise 1.0");
        EXPECT_TRUE(box.prompt.contains(path)) << box.prompt.toStdString();
        EXPECT_TRUE(box.prompt.contains("deleted")) << box.prompt.toStdString();
        EXPECT_TRUE(box.prompt.contains("new record")) << box.prompt.toStdString();
    }
};

TEST_F(DeletedMeanwhileTest, MovesSkipRecordsDeletedMeanwhile) {
    deleteElsewhere("2");
    key(Qt::Key_F2);
    EXPECT_EQ(text(1), "Miles Davis");
    EXPECT_EQ(caption(), "Record: 2");
    deleteElsewhere("4");
    key(Qt::Key_F6);
    EXPECT_EQ(text(1), "Miles Davis");
    EXPECT_EQ(caption(), "Record: 2");
    deleteElsewhere("1, 3");
    key(Qt::Key_F3); // nothing is left before it, nor anything at all
    EXPECT_EQ(caption(), "Record: 0");
    EXPECT_TRUE(text(1).isEmpty());
    EXPECT_TRUE(field(1)->isReadOnly());
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_EQ(services.mousePointer(), PointerDefault);
}

// Yes stores the record as the window shows it as a new record, every field of its stored
// type; the move then goes on from there.
TEST_F(DeletedMeanwhileTest, YesStoresTheEditAsANewRecord) {
    type(field(2), "Pink Moon (remastered)");
    deleteElsewhere("1");
    services.queueAnswer(MessageAnswer::Yes);
    key(Qt::Key_F6);
    expectTheQuestion();
    EXPECT_EQ(count(), "4");
    EXPECT_EQ(stored("SELECT Title FROM Alblums WHERE Alblum_ID = 5"), "Pink Moon (remastered)");
    EXPECT_EQ(stored("SELECT Artist FROM Alblums WHERE Alblum_ID = 5"), "Nick Drake");
    EXPECT_EQ(stored("SELECT typeof(Notes) || hex(Notes) FROM Alblums WHERE Alblum_ID = 5"),
              "blob00FF");
    EXPECT_EQ(stored("SELECT typeof(YearRecorded) FROM Alblums WHERE Alblum_ID = 5"), "integer");
    EXPECT_EQ(stored("SELECT DatePurchased FROM Alblums WHERE Alblum_ID = 5"), "1996-12-16");
    EXPECT_EQ(text(1), "Nick Drake");
    EXPECT_EQ(caption(), "Record: 4");
    EXPECT_EQ(services.mousePointer(), PointerDefault);
}

TEST_F(DeletedMeanwhileTest, NoDiscardsTheEditAndGoesOn) {
    type(field(2), "Lost");
    deleteElsewhere("1");
    services.queueAnswer(MessageAnswer::No);
    key(Qt::Key_F2);
    expectTheQuestion();
    EXPECT_EQ(count(), "3");
    EXPECT_EQ(text(1), "Björk");
    EXPECT_EQ(caption(), "Record: 1");
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums WHERE Title = 'Lost'"), "0");
}

// Cancel keeps the edit on screen; every way out asks again, so none is stuck: here Exit,
// then Ctrl+N, then Delete, which discards it.
TEST_F(DeletedMeanwhileTest, CancelKeepsTheEditAndEveryWayOutAsksAgain) {
    type(field(2), "Kept on screen");
    deleteElsewhere("1");
    services.queueAnswer(MessageAnswer::Cancel);
    key(Qt::Key_F2);
    expectTheQuestion();
    EXPECT_EQ(text(2), "Kept on screen");
    EXPECT_FALSE(field(2)->isReadOnly());
    EXPECT_EQ(services.mousePointer(), PointerDefault);

    QSignalSpy end(window.get(), &frmDataEnt::endProgram);
    services.clearLog();
    services.queueAnswer(MessageAnswer::Cancel);
    window->action("mnuExit")->trigger();
    expectTheQuestion();
    EXPECT_EQ(end.count(), 0);

    services.clearLog();
    services.queueAnswer(MessageAnswer::Cancel);
    key(Qt::Key_N, Qt::ControlModifier);
    expectTheQuestion();
    EXPECT_EQ(text(2), "Kept on screen");

    services.clearLog();
    services.queueAnswer(MessageAnswer::Yes); // Delete the current record?
    key(Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_EQ(services.boxes().first().title, "Delete Record");
    EXPECT_EQ(text(1), "Björk");
    EXPECT_EQ(caption(), "Record: 1");
    EXPECT_EQ(count(), "3");
}

// With the flags set (the record gone was the only one), F2 still asks rather than say "at
// the last record", and Exit with No ends the program and stores nothing.
TEST_F(DeletedMeanwhileTest, TheLastRecordGoneStillLetsTheUserOut) {
    deleteElsewhere("2, 3, 4");
    key(Qt::Key_F2);
    key(Qt::Key_F3);
    ASSERT_EQ(caption(), "Record: 1");
    type(field(1), "Only");
    deleteElsewhere("1");
    services.queueAnswer(MessageAnswer::Cancel);
    key(Qt::Key_F2);
    expectTheQuestion();
    services.clearLog();
    services.queueAnswer(MessageAnswer::Cancel);
    key(Qt::Key_F2);
    expectTheQuestion();

    QSignalSpy end(window.get(), &frmDataEnt::endProgram);
    services.clearLog();
    services.queueAnswer(MessageAnswer::No);
    window->action("mnuExit")->trigger();
    expectTheQuestion();
    EXPECT_EQ(end.count(), 1);
    EXPECT_EQ(count(), "0");
}

} // namespace

// Every command that stores the pending edit before it goes on stops when the user keeps the
// edit of a deleted record on screen: it asks once, says nothing more, stores and writes
// nothing, and the edit stays.
TEST_F(DeletedMeanwhileTest, EveryCommandStopsWhenTheUserKeepsTheEdit) {
    struct Case {
        const char* name;
        std::function<void()> run;
        std::function<void()> nothingElseHappened;
    };
    const QString csv = dir.file("albums.csv");
    test::writeAll(csv, "Artist,Title\nHarmonia,Musik von Harmonia\n");
    const QString exported = dir.file("out.csv");
    window->setTransferFileChooser([&](bool forExport) { return forExport ? exported : csv; });
    bool confirmed = false;
    window->setImportConfirmation([&](const ImportSummary&) {
        confirmed = true;
        return ImportChoice{ImportChoice::Action::Import, false};
    });
    QSignalSpy end(window.get(), &frmDataEnt::endProgram);
    const Case cases[] = {
        {"File > Import", [&] { window->action("mnuImport")->trigger(); },
         [&] {
             EXPECT_FALSE(confirmed);
             EXPECT_EQ(count(), "3");
         }},
        {"File > Export", [&] { window->action("mnuExport")->trigger(); },
         [&] {
             EXPECT_FALSE(QFile::exists(exported));
         }},
        {"Find",
         [&] {
             window->action("mnuFindRecord")->trigger();
             frmFind* find = window->findDialog();
             ASSERT_NE(find, nullptr);
             find->txtSearch()->setText("Miles Davis");
             QTest::mouseClick(find->btnFind(), Qt::LeftButton);
         },
         [&] {
             EXPECT_EQ(text(1), "Nick Drake");
         }},
        {"File > Exit", [&] { window->action("mnuExit")->trigger(); },
         [&] {
             EXPECT_EQ(end.count(), 0);
         }},
    };
    type(field(2), "Kept on screen");
    deleteElsewhere("1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.clearLog();
        services.queueAnswer(MessageAnswer::Cancel);
        c.run();
        expectTheQuestion();
        c.nothingElseHappened();
        EXPECT_EQ(text(2), "Kept on screen");
        EXPECT_EQ(stored("SELECT count(*) FROM Alblums WHERE Title = 'Kept on screen'"), "0");
        EXPECT_EQ(services.mousePointer(), PointerDefault);
    }
}
