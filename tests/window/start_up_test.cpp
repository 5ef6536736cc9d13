/*
 * Checks how the window starts on a missing, valid, foreign, damaged or vanishing catalogue file.
 * Form_Load does its checks, creates a missing file, fills the pick lists and shows the window, or
 * returns false. The binding to the records opens later, from the event loop, once
 * loadHandlerReturned has been emitted. The tests therefore look at the direct result first and
 * run the event loop afterwards, either to see the later step happen or to prove that it does not.
 */
#include "main_window/frm_data_ent.h"
#include "store/catalogue_file.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace cw;

namespace {

// Keeps the order of the list, so comparing the result checks the sorting as well as the content.
QStringList itemsOf(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) {
        out << combo->itemText(i);
    }
    return out;
}

// googletest builds a new fixture for every test. No file exists at the path to begin with; each
// test decides what lies there before it loads the window.
class StartUpTest : public ::testing::Test {
protected:
    // Declared before path, whose initialiser uses it; members are initialised in the order of
    // declaration.
    test::TempCurrentDir dir;
    RecordingWindowServices services;
    QString path = dir.file(QStringLiteral("Cratewise Data.cwf"));
};

TEST_F(StartUpTest, FirstStartCreatesTheCatalogueAndFillsTheSortedPickLists) {
    frmDataEnt window(services, path);
    // The spy is attached before the load, so a signal sent too early would be counted.
    QSignalSpy returned(&window, &frmDataEnt::loadHandlerReturned);
    ASSERT_TRUE(window.Form_Load());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_NO_THROW(verifyCatalogueFile(path));
    EXPECT_TRUE(services.boxes().isEmpty());

    EXPECT_EQ(itemsOf(window.cboMedium()),
              QStringList({"Cassette", "Compact Disc", "DAT", "Eight Track", "MiniDisc", "Other",
                           "Reel-To-Reel", "Vinyl"}));
    EXPECT_EQ(itemsOf(window.cboMusicType()),
              QStringList({"Classical", "Contemporary", "Country", "Dance", "Folk", "Hard Rock",
                           "Heavy Metal", "Instrumental", "Jazz", "New Age", "Other", "Rap",
                           "Rythym and Blues", "Soft Rock", "Sound Effects", "Soundtracks"}));
    // Filling the lists leaves the edit fields as they were.
    EXPECT_EQ(window.cboMusicType()->currentText(), "Soft Rock");
    // Cassette is also the first item, so this line alone could not show that the text was left
    // alone. Soft Rock, 14th in its sorted list, does.
    EXPECT_EQ(window.cboMedium()->currentText(), "Cassette");

    // The binding may open only after the handler has returned.
    EXPECT_EQ(returned.count(), 0);
    // wait runs the event loop until the signal comes, for at most a second. The zero count above
    // it shows the signal was not sent from within the load.
    EXPECT_TRUE(returned.wait(1000));
}

TEST_F(StartUpTest, LaterStartChangesNothingInTheFile) {
    createCatalogueFile(path);
    test::execSql(path, "INSERT INTO Alblums (Artist) VALUES ('Nick Drake')");
    const QByteArray before = test::readAll(path);
    frmDataEnt window(services, path);
    ASSERT_TRUE(window.Form_Load());
    EXPECT_TRUE(window.isVisible());
    // Compares the whole file, so even a rewrite with equal content but other bytes would show.
    EXPECT_EQ(test::readAll(path), before);
    EXPECT_EQ(window.cboMedium()->count(), 8);
}

TEST_F(StartUpTest, RefusedCatalogueIsReportedWithItsPathAndEndsTheStartUp) {
    test::writeAll(path, "not a catalogue at all");
    frmDataEnt window(services, path);
    QSignalSpy returned(&window, &frmDataEnt::loadHandlerReturned);
    EXPECT_FALSE(window.Form_Load());
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_TRUE(services.boxes()[0].prompt.contains(path));
    EXPECT_TRUE(services.boxes()[0].prompt.contains("not a database"));
    EXPECT_EQ(services.boxes()[0].style, 48);
    EXPECT_EQ(test::readAll(path), "not a catalogue at all");
    EXPECT_EQ(window.cboMedium()->count(), 0);
    // Gives a queued signal time to arrive; without running the event loop the zero count would
    // prove nothing.
    QTest::qWait(20);
    EXPECT_EQ(returned.count(), 0);
}

TEST_F(StartUpTest, PreludeThatFailsStopsBeforeAnythingIsShownOrCreated) {
    frmDataEnt window(services, path);
    // The function passed in runs before the rest of the load, and its false ends the start with
    // no window and no file.
    EXPECT_FALSE(window.Form_Load([] { return false; }));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(QFile::exists(path));
}

// A file the window could not show, or that is not a file at all, ends the start-up like any
// refused file: one message naming it and the reason, nothing changed, no empty window.
TEST_F(StartUpTest, WhatTheWindowCannotShowIsRefusedAtStartUp) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char* reason;
    };
    // The returned function keeps only the pointer to the SQL, so the byte arrays below must live
    // as long as the cases do.
    const auto withTable = [](const char* sql) {
        return [sql](const QString& p) {
            // Both numbers are set first, so that the refusal comes from the shape of the table
            // and not from the file's identification.
            test::execSql(p, "PRAGMA application_id = 1129793073; PRAGMA user_version = 1");
            test::execSql(p, sql);
        };
    };
    // Shared by the three definitions below, so each has all the columns and differs only in the
    // point it tests.
    const char* fields = "Artist, Title, Label, MediaType, MusicType, Value, YearRecorded, "
                         "DatePurchased, Notes";
    const QByteArray kept = QByteArray("CREATE TABLE Kept (Alblum_ID INTEGER PRIMARY KEY, ") +
                            fields + "); CREATE VIEW Alblums AS SELECT * FROM Kept";
    const QByteArray notKey =
        QByteArray("CREATE TABLE Alblums (Alblum_ID INTEGER, ") + fields + ")";
    const QByteArray noRowid = QByteArray("CREATE TABLE Alblums (Alblum_ID INTEGER PRIMARY KEY, ") +
                               fields + ") WITHOUT ROWID";
    const Case cases[] = {
        {"a view named Alblums", withTable(kept.constData()), "a view"},
        {"a key that is not the primary key", withTable(notKey.constData()), "INTEGER PRIMARY KEY"},
        {"a WITHOUT ROWID table", withTable(noRowid.constData()), "WITHOUT ROWID"},
        {"damaged where the first record lies",
         [](const QString& p) {
             createCatalogueFile(p);
             test::execSql(p, "INSERT INTO Alblums (Artist) VALUES ('first')");
             QByteArray bytes = test::readAll(p);
             // Overwrites the second 4096 bytes and keeps the length. SQLite's header at the start
             // stays intact, so the file still looks like a database until its later content is
             // read.
             bytes.replace(4096, 4096, QByteArray(4096, '\x5A'));
             test::writeAll(p, bytes);
         },
         "damaged"},
        {"a named pipe", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0644); },
         "named pipe"},
        {"a folder", [](const QString& p) { QDir().mkdir(p); }, "a folder"},
        {"a dangling link", [](const QString& p) { QFile::link(p + QStringLiteral(".gone"), p); },
         "a link to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left: remove takes a file, pipe or link, rmdir a folder.
        // The call that does not fit simply fails.
        QFile::remove(path);
        QDir().rmdir(path);
        c.make(path);
        // Only a regular file is read. Opening a named pipe that nobody writes to would block the
        // test.
        const QByteArray before = QFileInfo(path).isFile() ? test::readAll(path) : QByteArray();
        // Hidden entries are included, so a journal or other file left beside the catalogue would
        // show up in the later comparison.
        const QStringList folder = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden);
        services.clearLog();
        frmDataEnt window(services, path);
        QSignalSpy returned(&window, &frmDataEnt::loadHandlerReturned);
        EXPECT_FALSE(window.Form_Load());
        ASSERT_EQ(services.boxes().size(), 1);
        EXPECT_TRUE(services.boxes()[0].prompt.contains(path));
        EXPECT_TRUE(services.boxes()[0].prompt.contains(QString::fromLatin1(c.reason)))
            << services.boxes()[0].prompt.toStdString();
        EXPECT_EQ(window.cboMedium()->count(), 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(returned.count(), 0);
        if (QFileInfo(path).isFile()) {
            EXPECT_EQ(test::readAll(path), before);
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden), folder);
    }
}

// The binding opens after the start-up's checks; should it still fail (the file gone
// meanwhile), its message is shown and the program ends with status 1, not an empty window.
TEST_F(StartUpTest, BindingThatCannotOpenTheCatalogueEndsTheProgram) {
    createCatalogueFile(path);
    frmDataEnt window(services, path);
    QSignalSpy end(&window, &frmDataEnt::endProgram);
    ASSERT_TRUE(window.Form_Load());
    // The load has already accepted the file; deleting it now makes only the later opening fail.
    QFile::remove(path);
    QCoreApplication::processEvents(); // the binding opens once the load handler returned
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_TRUE(services.boxes()[0].prompt.contains(path));
    ASSERT_EQ(end.count(), 1);
    // First argument of the first signal: the exit status.
    EXPECT_EQ(end[0][0].toInt(), 1);
}

// A journal under the catalogue's name with no catalogue beside it is never played onto the
// new one: it is moved aside, and the start-up says what it did, naming both files.
TEST_F(StartUpTest, OrphanedJournalIsMovedAsideAndTheStartUpSaysSo) {
    test::writeAll(path + "-journal", QByteArray(4096, '\x01'));
    frmDataEnt window(services, path);
    ASSERT_TRUE(window.Form_Load());
    ASSERT_EQ(services.boxes().size(), 1);
    const QString prompt = services.boxes()[0].prompt;
    // The closing quote matters: without it, the moved file's longer name, which starts the same
    // way, would satisfy this check too. The plain catalogue path below is checked with its quote
    // for the same reason.
    EXPECT_TRUE(prompt.contains(path + "-journal\"")) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(path + "-journal.orphaned-")) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(path + "\"")) << prompt.toStdString();
    EXPECT_FALSE(QFile::exists(path + "-journal"));
    // The new catalogue is sound, so nothing of the old journal went into it.
    EXPECT_NO_THROW(verifyCatalogueFile(path));
    EXPECT_EQ(window.cboMedium()->count(), 8);
}

} // namespace
