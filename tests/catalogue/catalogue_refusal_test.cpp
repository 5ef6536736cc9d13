/*
 * Builds databases that are no sound catalogue and checks that verifyCatalogueFile and
 * openCatalogue both throw a DbError naming the path and the expected reason. Each case pairs a
 * recipe, which makes the file by SQL, by a killed writer or by writing raw bytes, with a fragment
 * of the message. The loop takes one snapshot after the recipe has run and before the first open,
 * and compares the state after both calls with that same snapshot, so a change made by the first
 * call cannot become the starting point of the second.
 */
#include "file_states.h"
#include "store/catalogue_file.h"
#include "store/catalogue_schema.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace cw;
using namespace cw::test;

namespace {

// The ten fields of a catalogue, with the key declared as text gives it.
QByteArray catalogueTable(const char* key) {
    // The application_id keeps these files from being refused as another program's, the reason
    // expected where a recipe leaves it out; what is left to refuse is the key or the kind of
    // table.
    return QByteArray("PRAGMA application_id = 1129793073; PRAGMA user_version = 1; "
                      "CREATE TABLE Alblums (Alblum_ID ") +
           key +
           ", Artist TEXT, Title TEXT, Label TEXT, MediaType TEXT, MusicType TEXT, Value TEXT, "
           "YearRecorded INTEGER, DatePurchased TEXT, Notes TEXT)";
}

// Every file a catalogue check refuses is left as it was: not a byte of it, of its journal or
// of its log changed, nothing made beside it, no descriptor or lock left on it. Most of these
// would have been changed by SQLite had it been let at them first: a hot journal rolled back,
// a log checkpointed, a log made.
TEST(CatalogueRefusalTest, RefusedFilesStayByteForByteWithTheirJournalsAndLogs) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char* reason;
    };
    const auto catalogue = [](const QString& p) {
        createCatalogueFile(p);
    };
    const Case cases[] = {
        {"another program's database with a hot journal",
         [](const QString& p) {
             execSql(p, "CREATE TABLE Alblums (Alblum_ID INTEGER PRIMARY KEY, Artist, Notes)");
             ASSERT_TRUE(killWriterAfter(p));
         },
         "another program"},
        {"a key that is not the primary key, with a hot journal",
         [](const QString& p) {
             execSql(p, catalogueTable("INTEGER"));
             ASSERT_TRUE(killWriterAfter(p));
         },
         "INTEGER PRIMARY KEY"},
        {"another program's database with changes in its log",
         [](const QString& p) {
             execSql(p, "CREATE TABLE t (x)");
             // With automatic checkpoints off and the writer killed before it can close, the
             // inserted row stays in the -wal file; an ordinary close would copy it into the
             // database and delete the log.
             ASSERT_TRUE(killWriterAfter(p, "PRAGMA journal_mode = WAL; PRAGMA "
                                            "wal_autocheckpoint = 0; INSERT INTO t VALUES (1)"));
         },
         "another program"},
        {"a catalogue whose log drops a field",
         [&](const QString& p) {
             catalogue(p);
             // Only the log knows that Notes is gone: the main file still lists the field, so the
             // expected reason can come only from reading the two together.
             ASSERT_TRUE(killWriterAfter(p, "PRAGMA journal_mode = WAL; PRAGMA "
                                            "wal_autocheckpoint = 0; ALTER TABLE Alblums DROP "
                                            "COLUMN Notes"));
         },
         "no field Notes"},
        {"two records of number 1",
         [](const QString& p) {
             // Without PRIMARY KEY the column takes the number 1 twice. The declaration is that of
             // the hot journal case above, but here the duplicate is the reason expected, not the
             // key.
             execSql(p, catalogueTable("INTEGER"));
             execSql(p, "INSERT INTO Alblums (Alblum_ID, Artist) VALUES (1, 'a'), (1, 'b')");
         },
         "share one number"},
        {"a record without a number",
         [](const QString& p) {
             // UNIQUE lets a NULL in, where INTEGER PRIMARY KEY would put a fresh number in its
             // place.
             execSql(p, catalogueTable("INTEGER UNIQUE"));
             execSql(p, "INSERT INTO Alblums (Alblum_ID, Artist) VALUES (NULL, 'blank')");
         },
         "INTEGER PRIMARY KEY"},
        {"a descending key, held apart from the row",
         [](const QString& p) { execSql(p, catalogueTable("INTEGER PRIMARY KEY DESC")); },
         "INTEGER PRIMARY KEY"},
        {"a WITHOUT ROWID table",
         [](const QString& p) {
             // The statement has a single closing parenthesis, its last character, so the
             // replacement adds the clause at the end and nowhere else.
             execSql(p, catalogueTable("INTEGER PRIMARY KEY").replace(")", ") WITHOUT ROWID"));
         },
         "WITHOUT ROWID"},
        {"a view named Alblums",
         [](const QString& p) {
             execSql(p,
                     catalogueTable("INTEGER PRIMARY KEY").replace("TABLE Alblums", "TABLE Kept"));
             execSql(p, "CREATE VIEW Alblums AS SELECT * FROM Kept");
         },
         "a view"},
        {"a virtual table named Alblums",
         [](const QString& p) {
             execSql(p, "PRAGMA application_id = 1129793073; CREATE VIRTUAL TABLE Alblums USING "
                        "fts5(Alblum_ID, Artist, Title, Label, MediaType, MusicType, Value, "
                        "YearRecorded, DatePurchased, Notes)");
         },
         "virtual"},
        {"a log left by another file of the name",
         [&](const QString& p) {
             catalogue(p);
             const QString other = p + QStringLiteral(".other");
             execSql(other, "CREATE TABLE t (x)");
             ASSERT_TRUE(killWriterAfter(other, "PRAGMA journal_mode = WAL; PRAGMA "
                                                "wal_autocheckpoint = 0; INSERT INTO t VALUES "
                                                "(1)"));
             // The index of the other log goes too, so that beside the catalogue there is only the
             // foreign -wal under its name.
             QFile::remove(other + "-shm");
             ASSERT_TRUE(QFile::rename(other + "-wal", p + "-wal"));
             QFile::remove(other);
         },
         "does not belong to it"},
        {"damaged where the first record lies",
         [&](const QString& p) {
             catalogue(p);
             execSql(p, "INSERT INTO Alblums (Artist) VALUES ('first'), ('last')");
             QByteArray bytes = readAll(p);
             // Page 2 is the table's root: the first record is read from it.
             for (qsizetype i = 4096; i < 8192; ++i) {
                 // Bytes 0 to 4095 stay as they were, so the header still reads. The filling
                 // varies: byte 4096 becomes 0xA5 and byte 4097 becomes 0xA4.
                 bytes[i] = char(0xA5 ^ (i & 0xFF));
             }
             writeAll(p, bytes);
         },
         "damaged"},
        {"100 bytes longer than its header says",
         [&](const QString& p) {
             catalogue(p);
             writeAll(p, readAll(p) + QByteArray(100, 'x'));
         },
         "100 bytes longer than its header says"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
        c.make(p);
        // An ASSERT in a recipe returns from that lambda alone, so the loop has to ask, or it
        // would go on to check a half-made file.
        if (HasFatalFailure()) {
            return;
        }
        const FileState before = stateOf(p);
        for (const auto& open : {std::function<void()>([&] { verifyCatalogueFile(p); }),
                                 std::function<void()>([&] { (void)openCatalogue(p); })}) {
            try {
                open();
                ADD_FAILURE() << "accepted";
            } catch (const DbError& e) {
                EXPECT_TRUE(e.description().contains(p)) << e.what();
                EXPECT_TRUE(e.description().contains(QString::fromLatin1(c.reason))) << e.what();
            }
            const FileState after = stateOf(p);
            EXPECT_TRUE(after == before) << describe(before) << " became " << describe(after);
            // Counted after the exception is gone, so nothing it held can still be open.
            EXPECT_EQ(descriptorsOn(p), 0);
        }
    }
}

} // namespace
