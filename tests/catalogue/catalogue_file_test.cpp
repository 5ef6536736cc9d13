/*
 * Exercises catalogue files on disk: what a new one holds, which values the engine accepts, and
 * how opening, verifying and creating behave when something else lies at the path. The fixture
 * gives each test a temporary folder of its own; the test prepares files there, calls the store,
 * then judges the outcome by queries, raw bytes, folder listings or the text of the DbError.
 * Connections sit in inner blocks where the file is compared afterwards, so that they are closed
 * before its bytes are read. The permission test runs a separate program under another user id,
 * because root ignores folder permissions.
 */
#include "file_states.h"
#include "store/catalogue_file.h"
#include "store/catalogue_lock.h"
#include "store/catalogue_schema.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace cw;
using cw::test::execSql;
using cw::test::killWriterAfter;
using cw::test::readAll;
using cw::test::writeAll;

namespace {

struct Column {
    QString name;
    QString type;
    bool primaryKey;
};

// Reads the table back from the engine in declaration order, so callers can compare by position.
// The pk column is 0 outside the primary key and otherwise the column's place in it, hence the
// test against 0.
QList<Column> columnsOf(const Database& db) {
    QList<Column> out;
    Statement s = db.prepare("SELECT name, type, pk FROM pragma_table_info('Alblums')");
    while (s.step()) {
        out.append({s.columnText(0), s.columnText(1), s.columnInt64(2) != 0});
    }
    return out;
}

// True when the engine stores the value; false when a CHECK refuses it.
bool accepts(Database& db, const char* column, const QVariant& value) {
    // An SQL parameter cannot stand for a column name, so the name is spliced into the text and
    // only the value is bound.
    const QByteArray sql = QByteArray("INSERT INTO Alblums (") + column + ") VALUES (?1)";
    Statement s = db.prepare(sql.constData());
    // Text is bound as text even when it looks like a number, so "1996" and "19x6" both reach the
    // engine as strings and its own conversion and checks decide.
    if (value.typeId() == QMetaType::QString) {
        s.bind(1, value.toString());
    } else {
        s.bind(1, std::int64_t(value.toLongLong()));
    }
    // Only the run is guarded: an error raised while preparing or binding escapes to the test
    // instead of counting as a refusal. Within the run, any DbError counts as one.
    try {
        s.run();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

class CatalogueFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QString::fromLatin1(kCatalogueFileName)); }
    // Joins the artists through a fresh read-only connection, so it sees what reached the file.
    // Without an ORDER BY the order is not fixed; the caller here expects a single record.
    static QString stored(const QString& p) {
        Database db = Database::open(p, Database::Mode::ReadOnly);
        Statement s = db.prepare("SELECT group_concat(Artist, '|') FROM Alblums");
        return s.step() ? s.columnText(0) : QString();
    }
};

TEST_F(CatalogueFileTest, NewCatalogueHasTheExactSchemaAndNoRecord) {
    createCatalogueFile(path());
    Database db = Database::open(path(), Database::Mode::ReadOnly);

    const QList<Column> cols = columnsOf(db);
    const QList<Column> expected{
        {"Alblum_ID", "INTEGER", true},      {"Artist", "VARCHAR(40)", false},
        {"Title", "VARCHAR(40)", false},     {"Label", "VARCHAR(40)", false},
        {"MediaType", "VARCHAR(20)", false}, {"MusicType", "VARCHAR(20)", false},
        {"Value", "VARCHAR(8)", false},      {"YearRecorded", "SMALLINT", false},
        {"DatePurchased", "DATE", false},    {"Notes", "VARCHAR(255)", false},
    };
    // Fatal on purpose: the loop indexes both lists by one counter and would run past the shorter
    // one if the sizes differed.
    ASSERT_EQ(cols.size(), expected.size());
    for (qsizetype i = 0; i < cols.size(); ++i) {
        EXPECT_EQ(cols[i].name, expected[i].name) << i;
        EXPECT_EQ(cols[i].type, expected[i].type) << i;
        EXPECT_EQ(cols[i].primaryKey, expected[i].primaryKey) << i;
    }
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM Alblums"), 0);
    EXPECT_EQ(db.queryInt("PRAGMA application_id"), kApplicationId);
    EXPECT_EQ(db.queryInt("PRAGMA user_version"), kSchemaVersion);
    // The column listing does not show AUTOINCREMENT, so the stored CREATE statement is searched
    // for it.
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM sqlite_master WHERE name = 'Alblums' AND "
                          "sql LIKE '%AUTOINCREMENT%'"),
              1);

    // Origin 'c' keeps only indexes made by CREATE INDEX. The second step must find no row, which
    // proves there is exactly one.
    Statement idx = db.prepare("SELECT name, \"unique\" FROM pragma_index_list('Alblums') "
                               "WHERE origin = 'c'");
    ASSERT_TRUE(idx.step());
    EXPECT_EQ(idx.columnText(0), "Alblum_ID");
    EXPECT_EQ(idx.columnInt64(1), 1);
    EXPECT_FALSE(idx.step());
    Statement idxCols = db.prepare("SELECT name FROM pragma_index_info('Alblum_ID')");
    ASSERT_TRUE(idxCols.step());
    EXPECT_EQ(idxCols.columnText(0), "Alblum_ID");
    EXPECT_FALSE(idxCols.step());

    // Nothing but the catalogue is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QString::fromLatin1(kCatalogueFileName)});
}

TEST_F(CatalogueFileTest, EngineEnforcesTheDeclaredSizes) {
    createCatalogueFile(path());
    Database db = openCatalogue(path());
    struct Case {
        const char* column;
        QVariant value;
        bool stored;
    };
    // Lengths are tried at the limit and one past it, for example 40 characters stored and 41
    // refused for Artist. 32767 and -32768 are the ends of a 16-bit integer. 1996-02-30 has the
    // right shape but is no real day, so a check of the pattern alone would not pass this table.
    const Case cases[] = {
        {"Artist", QString(40, 'a'), true},
        {"Artist", QString(41, 'a'), false},
        {"Title", QString(41, 'a'), false},
        {"Label", QString(41, 'a'), false},
        {"MediaType", QString(20, 'm'), true},
        {"MediaType", QString(21, 'm'), false},
        {"MusicType", QString(21, 'm'), false},
        {"Value", QString(8, '9'), true},
        {"Value", QString(9, '9'), false},
        {"Notes", QString(255, 'n'), true},
        {"Notes", QString(256, 'n'), false},
        {"YearRecorded", 32767, true},
        {"YearRecorded", -32768, true},
        {"YearRecorded", 32768, false},
        {"YearRecorded", QStringLiteral("1996"), true},
        {"YearRecorded", QStringLiteral("19x6"), false},
        {"YearRecorded", QStringLiteral("1996.5"), false},
        {"DatePurchased", QStringLiteral("1996-12-16"), true},
        {"DatePurchased", QStringLiteral("1996-02-30"), false},
        {"DatePurchased", QStringLiteral("12/16/1996"), false},
        // Characters, not bytes: 40 accented letters fit.
        {"Artist", QString(40, QChar(0x00F6)), true},
    };
    // Accepted rows stay in the table. Each case inserts a record of its own with one column
    // given, so the cases do not depend on one another.
    for (const Case& c : cases) {
        EXPECT_EQ(accepts(db, c.column, c.value), c.stored)
            << c.column << " " << c.value.toString().toStdString();
    }
}

TEST_F(CatalogueFileTest, KeysComeFromTheEngineAndAreNeverHandedOutTwice) {
    createCatalogueFile(path());
    Database db = openCatalogue(path());
    db.exec("INSERT INTO Alblums (Artist) VALUES ('a'), ('b')");
    db.exec("DELETE FROM Alblums WHERE Alblum_ID = 2");
    db.exec("INSERT INTO Alblums (Artist) VALUES ('c')");
    // The keys were 1 and 2, and 2 was deleted. Without AUTOINCREMENT the engine would take the
    // highest remaining key plus one, which is 2 again; with it the highest key ever used is
    // remembered, giving 3.
    EXPECT_EQ(db.queryInt("SELECT Alblum_ID FROM Alblums WHERE Artist = 'c'"), 3);
}

TEST_F(CatalogueFileTest, OpeningAGoodCatalogueChangesNoByte) {
    createCatalogueFile(path());
    {
        Database db = openCatalogue(path());
        db.exec("INSERT INTO Alblums (Artist) VALUES ('Björk')");
    }
    const QByteArray before = readAll(path());
    // Run twice so that the second call also meets whatever the first might have left behind.
    verifyCatalogueFile(path());
    verifyCatalogueFile(path());
    {
        Database reader = openCatalogueForReading(path()); // as a search or an export reads
        EXPECT_EQ(reader.queryInt("SELECT count(*) FROM Alblums"), 1);
    }
    EXPECT_EQ(readAll(path()), before);
    // One entry means that neither a journal nor a log or its index stayed beside the catalogue.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(CatalogueFileTest, CreatingOverAnExistingFileFailsAndKeepsIt) {
    writeAll(path(), "precious");
    // With a file present under the catalogue's name, the journal counts as that file's own and
    // must stay in place. Only a journal without its catalogue is moved aside, as a later test
    // shows.
    writeAll(path() + "-journal", "its own journal");
    EXPECT_THROW(createCatalogueFile(path()), DbError);
    EXPECT_EQ(readAll(path()), "precious");
    EXPECT_EQ(readAll(path() + "-journal"), "its own journal");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Each refused file gives a message that names it and says why, and stays byte for byte.
TEST_F(CatalogueFileTest, RefusedFilesAreLeftAsTheyWere) {
    // The name labels the case and also forms its file name, so every case gets a separate file.
    // The reason is a fragment the error's description must contain.
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char* reason;
    };
    // Returns a maker that creates a good catalogue and then spoils it with one statement. The
    // pointer is captured by value, which suffices because the callers pass string literals.
    const auto catalogueWith = [](const char* sql) {
        return [sql](const QString& p) {
            createCatalogueFile(p);
            test::execSql(p, sql);
        };
    };
    const Case cases[] = {
        {"text file", [](const QString& p) { writeAll(p, "Artist,Title\nBjörk,Post\n"); },
         "not a database"},
        {"empty file", [](const QString& p) { writeAll(p, ""); }, "not a database"},
        {"truncated catalogue",
         [](const QString& p) {
             createCatalogueFile(p);
             // Adds 200 records with 200 characters of notes each, within the limit of 255. That
             // is about 40,000 characters, so the file is still large after its last 4096 bytes
             // are cut off, while its header goes on stating the full size.
             test::execSql(p, "INSERT INTO Alblums (Notes) SELECT printf('%.200c', 'x') "
                              "FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 "
                              "FROM n WHERE i < 200) SELECT i FROM n)");
             const QByteArray all = readAll(p);
             writeAll(p, all.left(all.size() - 4096));
         },
         "truncated"},
        {"SQLite file without Alblums",
         [](const QString& p) {
             // The application id is set so that the check gets as far as the missing table. The
             // next case sets none and is refused as another program's database.
             test::execSql(p, "PRAGMA application_id = 1129793073; CREATE TABLE Other (x)");
         },
         "no table Alblums"},
        {"another program's database",
         [](const QString& p) { test::execSql(p, "CREATE TABLE Alblums (x)"); }, "another program"},
        {"missing column", catalogueWith("ALTER TABLE Alblums DROP COLUMN Notes"),
         "no field Notes"},
        {"later schema version", catalogueWith("PRAGMA user_version = 2"), "later version"},
        {"random pages behind a SQLite header",
         [](const QString& p) {
             createCatalogueFile(p);
             QByteArray all = readAll(p);
             // The first 100 bytes are SQLite's file header and stay intact. The rest gets a fixed
             // pattern rather than random data, so each run sees the same file: byte 100 becomes
             // 791900 % 251 = 246.
             for (qsizetype i = 100; i < all.size(); ++i) {
                 all[i] = char((i * 7919) % 251);
             }
             writeAll(p, all);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = dir.filePath(QString::fromLatin1(c.name) + ".cwf");
        c.make(p);
        // Taken after the case has been built, so any difference found later comes from the
        // verification.
        const QByteArray before = readAll(p);
        try {
            verifyCatalogueFile(p);
            // Not fatal, so the comparison of the bytes below still runs for a file that was
            // wrongly accepted.
            ADD_FAILURE() << "accepted";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.description().contains(p)) << e.what();
            EXPECT_TRUE(e.description().contains(QString::fromLatin1(c.reason))) << e.what();
        }
        EXPECT_EQ(readAll(p), before);
        EXPECT_FALSE(QFile::exists(p + "-journal"));
    }
}

TEST_F(CatalogueFileTest, UnwritableFolderIsReportedAndLeavesNothing) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the probe as another user";
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        GTEST_SKIP() << "setpriv is not installed";
    }
    const QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // A temporary folder is open to its owner alone. Others need read and enter rights here, or
    // the probe would fail on the way to the locked folder and not at it.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QString target = folder + QStringLiteral("/") + QString::fromLatin1(kCatalogueFileName);

    QProcess probe;
    // Clearing the supplementary groups matters: those inherited from root could otherwise still
    // grant access.
    probe.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups",
                          QStringLiteral(CW_CREATE_PROBE), target});
    ASSERT_TRUE(probe.waitForFinished(20000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    // The probe exits with 1 only after catching a DbError; 2 would mean it got the wrong number
    // of arguments.
    EXPECT_EQ(probe.exitCode(), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("cannot be written"))) << out.toStdString();
    EXPECT_TRUE(out.contains(folder)) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("permission denied"))) << out.toStdString();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// What lies under the catalogue's name decides what the message says: a link to a catalogue
// is followed, and whatever is not a file is named for what it is, at once (a pipe is never
// opened, so nothing waits on it), whether the catalogue is opened or made.
TEST_F(CatalogueFileTest, WhatLiesUnderTheNameIsFollowedOrNamed) {
    // Shared by the cases: the first writes to it through a link, and the last copies its bytes
    // and adds 100 more.
    const QString real = dir.filePath(QStringLiteral("real.cwf"));
    createCatalogueFile(real);
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char* reason; // empty: opens
    };
    const Case cases[] = {
        {"link to a catalogue", [&](const QString& p) { QFile::link(real, p); }, ""},
        {"folder", [](const QString& p) { QDir().mkdir(p); }, "is a folder, not a file"},
        {"dangling link",
         [&](const QString& p) { QFile::link(dir.filePath(QStringLiteral("gone.cwf")), p); },
         "is a link to \""},
        {"named pipe",
         [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0644), 0); },
         "is a named pipe (FIFO), not a file"},
        {"link to a device", [](const QString& p) { QFile::link(QStringLiteral("/dev/zero"), p); },
         "is a character device, not a file"},
        {"100 bytes longer than its header",
         [&](const QString& p) { writeAll(p, readAll(real) + QByteArray(100, '\0')); },
         "100 bytes longer than its header says"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".cwf"));
        c.make(p);
        // Lists every kind of entry, since links, folders and pipes matter here as much as files.
        // The comparison at the end shows that the refused calls added and removed nothing.
        const QStringList folder = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden);
        QElapsedTimer clock;
        clock.start();
        try {
            {
                // The inner block closes the connection before the real file is read below.
                Database db = openCatalogue(p);
                db.exec("INSERT INTO Alblums (Artist) VALUES ('through the link')");
            }
            EXPECT_STREQ(c.reason, "") << "opened";
            // The link must survive the write; a regular file in its place would leave the real
            // catalogue without the record.
            EXPECT_TRUE(QFileInfo(p).isSymLink());
            EXPECT_EQ(stored(real), "through the link");
            // Bytes 18 and 19 of the SQLite header are the write and read format versions: 1 for
            // the rollback journal, 2 for WAL. Two ones show that closing took the file out of
            // WAL.
            EXPECT_EQ(readAll(real).mid(18, 2), QByteArray("\x01\x01"));
            continue;
        } catch (const DbError& e) {
            ASSERT_STRNE(c.reason, "") << e.what();
            EXPECT_TRUE(e.description().contains(p)) << e.what();
            EXPECT_TRUE(e.description().contains(QString::fromLatin1(c.reason))) << e.what();
            EXPECT_FALSE(e.description().contains(QLatin1String("truncated"))) << e.what();
        }
        // Picks the cases where no regular file lies at the path. The overlong catalogue is one,
        // so creating over it and locking it are not tried.
        if (QString::fromLatin1(c.reason).contains(QLatin1String(", not a file")) ||
            QString::fromLatin1(c.reason).startsWith(QLatin1String("is a link"))) {
            try {
                createCatalogueFile(p);
                ADD_FAILURE() << "made a catalogue over it";
            } catch (const DbError& e) {
                EXPECT_TRUE(e.description().contains(QString::fromLatin1(c.reason))) << e.what();
                EXPECT_FALSE(e.description().contains(QLatin1String("file exists"))) << e.what();
            }
            EXPECT_THROW(CatalogueLock lock(p), DbError);
        }
        EXPECT_LT(clock.elapsed(), 10000) << "waited on it";
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden), folder);
    }
}

// A folder whose name is not UTF-8 text: its bytes are never re-encoded, so the catalogue is
// made, opened and written in it like anywhere else.
TEST_F(CatalogueFileTest, FolderWhoseNameIsNotTextWorks) {
    // Built as raw bytes, because E9 before a space and FF are not valid UTF-8 and would not
    // survive a trip through QString.
    const QByteArray folder = QFile::encodeName(dir.path()) + "/caf\xE9 \xFF";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QString previous = QDir::currentPath();
    ASSERT_EQ(::chdir(folder.constData()), 0);
    // Must come after the chdir, since the path is taken from the current directory.
    const QString path = catalogueFilePathInCurrentDirectory();
    // Errors are caught and reported here so that the directory is restored and the folder removed
    // even after a failure.
    try {
        createCatalogueFile(path);
        verifyCatalogueFile(path);
        {
            Database db = openCatalogue(path);
            EXPECT_FALSE(db.isReadOnly());
            db.exec("INSERT INTO Alblums (Artist) VALUES ('Björk')");
        }
        Database db = openCatalogue(path);
        EXPECT_EQ(db.queryInt("SELECT count(*) FROM Alblums WHERE Artist = 'Björk'"), 1);
    } catch (const DbError& e) {
        ADD_FAILURE() << e.what();
    }
    QDir::setCurrent(previous);
    struct stat st {};
    // Asks the system with the raw bytes, which proves that the file lies in this very folder and
    // not in one with a re-encoded name.
    EXPECT_EQ(::stat((folder + "/Cratewise Data.cwf").constData(), &st), 0);
    // Qt cannot name this folder to remove it, so the test does.
    for (const char* name : {"/Cratewise Data.cwf", "/Cratewise Data.cwf-journal"}) {
        ::unlink((folder + name).constData());
    }
    // Succeeds only on an empty folder, so it also shows that nothing else was left there.
    EXPECT_EQ(::rmdir(folder.constData()), 0);
}

// A journal or log under the catalogue's name with no catalogue beside it belongs to a file
// that was moved or deleted after a crash: played onto a new catalogue it would damage it (or
// bring the old records back). It is moved aside under a name that says so, and the new
// catalogue is sound and empty.
TEST_F(CatalogueFileTest, JournalAndLogWithoutTheirCatalogueAreMovedAside) {
    createCatalogueFile(path());
    execSql(path(), "INSERT INTO Alblums (Artist) VALUES ('old')");
    ASSERT_TRUE(killWriterAfter(path())); // a hot journal
    const QByteArray journal = readAll(path() + "-journal");
    ASSERT_FALSE(journal.isEmpty());
    const QString other = dir.filePath(QStringLiteral("other.cwf"));
    // The log comes from a second catalogue, as the first one is needed in rollback mode for its
    // journal. Automatic checkpoints are off, so the record stays in the log, which is then
    // renamed to lie under the first one's name.
    createCatalogueFile(other);
    ASSERT_TRUE(killWriterAfter(other, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = "
                                       "0; INSERT INTO Alblums (Artist) VALUES ('logged')"));
    ASSERT_TRUE(QFile::rename(other + "-wal", path() + "-wal"));
    const QByteArray log = readAll(path() + "-wal");
    // Moves the main file alone, which leaves the journal and the log without their catalogue.
    ASSERT_TRUE(QFile::rename(path(), dir.filePath(QStringLiteral("moved away.cwf"))));

    const std::vector<MovedAside> moved = createCatalogueFile(path());
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].from, path() + "-journal");
    EXPECT_EQ(moved[1].from, path() + "-wal");
    for (const MovedAside& m : moved) {
        EXPECT_TRUE(m.to.startsWith(m.from + ".orphaned-")) << m.to.toStdString();
        EXPECT_FALSE(QFile::exists(m.from));
    }
    EXPECT_EQ(readAll(moved[0].to), journal);
    EXPECT_EQ(readAll(moved[1].to), log);
    Database db = openCatalogue(path());
    // Zero records show that neither 'old' nor 'logged' found its way into the new file.
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM Alblums"), 0);
    Statement check = db.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.columnText(0), "ok");
}

TEST_F(CatalogueFileTest, NewCataloguesNameEachCheckAfterItsField) {
    createCatalogueFile(path());
    Database db = Database::open(path(), Database::Mode::ReadOnly);
    Statement sql = db.prepare("SELECT sql FROM sqlite_schema WHERE name = 'Alblums'");
    ASSERT_TRUE(sql.step());
    // Looks in the stored CREATE statement for a named CHECK per user field; the pattern allows
    // any white space, line breaks included, before the keyword.
    for (const Field f : kUserFields) {
        const QRegularExpression named(
            QStringLiteral("CONSTRAINT %1\\s+CHECK").arg(QLatin1String(checkConstraintName(f))));
        EXPECT_TRUE(sql.columnText(0).contains(named)) << fieldIndex(f);
    }
}

} // namespace
