#include "file_states.h"
#include "store/catalogue_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using namespace cw;
using namespace cw::test;

namespace {

QString artists(const Database& db) {
    Statement s = db.prepare("SELECT group_concat(Artist, '|') FROM (SELECT Artist FROM Alblums "
                             "ORDER BY Alblum_ID)");
    return s.step() ? s.columnText(0) : QString();
}

// The file alone, as a copy made for a backup would hold it.
QString artistsOfCopy(const QString& path) {
    const QString copy = path + QStringLiteral(".copy");
    QFile::remove(copy);
    if (!QFile::copy(path, copy)) {
        return QStringLiteral("(no copy)");
    }
    Database db = Database::open(copy, Database::Mode::ReadOnly);
    return artists(db);
}

bool inMode(const QString& path, const char* header) {
    return readAll(path).mid(18, 2) == QByteArray(header) &&
           !QFile::exists(path + QStringLiteral("-wal")) &&
           !QFile::exists(path + QStringLiteral("-shm"));
}

// Whatever mode another tool left the file in, an open catalogue runs in WAL with
// synchronous=FULL from its first write, and a closed one is one self-contained file in the
// rollback journal.
TEST(CatalogueModesTest, WritesRunInWalAndClosedIsOneFileInTheRollbackJournal) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> leave;
        const char* before; // the artists another tool left
        const char* found = "delete";
    };
    const Case cases[] = {
        {"as Cratewise made it", [](const QString&) {}, "Drake"},
        {"left in WAL by another tool",
         [](const QString& p) { execSql(p, "PRAGMA journal_mode = WAL"); }, "Drake", "wal"},
        {"left in TRUNCATE journal mode",
         [](const QString& p) { execSql(p, "PRAGMA journal_mode = TRUNCATE"); }, "Drake"},
        {"another tool killed in WAL, its change only in the log",
         [](const QString& p) {
             ASSERT_TRUE(killWriterAfter(p, "PRAGMA journal_mode = WAL; PRAGMA "
                                            "wal_autocheckpoint = 0; INSERT INTO Alblums "
                                            "(Artist) VALUES ('Logged')"));
             ASSERT_GT(QFileInfo(p + "-wal").size(), 0);
         },
         "Drake|Logged", "wal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
        createCatalogueFile(path);
        execSql(path, "INSERT INTO Alblums (Artist) VALUES ('Drake')");
        c.leave(path);
        if (HasFatalFailure()) {
            return;
        }
        {
            Database db = openCatalogue(path);
            EXPECT_EQ(db.queryText("PRAGMA journal_mode"), QLatin1String(c.found));
            EXPECT_EQ(db.queryInt("PRAGMA synchronous"), 2); // FULL
            EXPECT_EQ(artists(db), QString::fromLatin1(c.before));
            db.exec("INSERT INTO Alblums (Artist) VALUES ('Stored')");
            EXPECT_EQ(db.queryText("PRAGMA journal_mode"), "wal");
        }
        EXPECT_TRUE(inMode(path, "\x01\x01"));
        EXPECT_EQ(artistsOfCopy(path), QString::fromLatin1(c.before) + "|Stored");
        execSql(path, "PRAGMA integrity_check");
    }
}

// With another connection still open the log cannot be let go; every committed change is in
// the file all the same, and the last to close (or the next open) lets the log go.
TEST(CatalogueModesTest, ClosingBesideAnotherConnectionLeavesEveryChangeInTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
    createCatalogueFile(path);
    std::optional<Database> reader = Database::open(path, Database::Mode::ReadOnly);
    {
        Database db = openCatalogue(path);
        db.exec("INSERT INTO Alblums (Artist) VALUES ('Kept')");
        {
            Database second = openCatalogue(path); // opened and closed again meanwhile
            EXPECT_EQ(artists(second), "Kept");
        }
        db.exec("INSERT INTO Alblums (Artist) VALUES ('Also')");
        EXPECT_EQ(artists(*reader), "Kept|Also");
    }
    EXPECT_EQ(artistsOfCopy(path), "Kept|Also");
    reader.reset();
    { Database again = openCatalogue(path); }
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    EXPECT_EQ(artistsOfCopy(path), "Kept|Also");
}

// No write goes into a catalogue that is no longer the file of its name, in WAL (where SQLite
// would not notice) or in the rollback journal; the message says what became of it.
TEST(CatalogueModesTest, MovedOrReplacedCatalogueTakesNoWrite) {
    for (const char* mode : {"WAL", "DELETE"}) {
        for (const bool replaced : {false, true}) {
            SCOPED_TRACE(std::string(mode) + (replaced ? " replaced" : " moved"));
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
            const QString aside = dir.filePath(QStringLiteral("aside.cwf"));
            createCatalogueFile(path);
            Database db = openCatalogue(path);
            db.exec(QByteArray("PRAGMA journal_mode = ").append(mode).constData());
            db.exec("INSERT INTO Alblums (Artist) VALUES ('before')");
            ASSERT_TRUE(QFile::rename(path, aside));
            if (replaced) {
                createCatalogueFile(path);
            }
            try {
                db.exec("INSERT INTO Alblums (Artist) VALUES ('after')");
                ADD_FAILURE() << "stored";
            } catch (const DbError& e) {
                EXPECT_EQ(e.number(), ErrCatalogueGone) << e.what();
                EXPECT_TRUE(e.description().contains(path)) << e.what();
                EXPECT_TRUE(e.description().contains(replaced ? "replaced" : "moved")) << e.what();
            }
            EXPECT_EQ(artists(db), "before");
        }
    }
    // Without a catalogue session, the adapter still gives the real reason.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.db"));
    Database db = Database::open(path, Database::Mode::Create);
    db.exec("CREATE TABLE t (x)");
    ASSERT_TRUE(QFile::rename(path, path + ".moved"));
    try {
        db.exec("INSERT INTO t VALUES (1)");
        ADD_FAILURE() << "stored";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.description().contains("moved")) << e.what();
    }
}

// A catalogue that cannot be written opens for reading only, as it is, whatever its mode; where
// SQLite cannot read it so, the message says exactly why. Run as "nobody", since root ignores
// permissions. Nothing of the file or beside it changes.
TEST(CatalogueModesTest, UnwritableCatalogueOpensAsItIsOrSaysWhyNot) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the probe as another user";
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        GTEST_SKIP() << "setpriv is not installed";
    }
    // The build may sit in a folder that user cannot enter.
    if (QProcess::execute(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups",
                                    QStringLiteral(CW_OPEN_PROBE)}) != 2) {
        GTEST_SKIP() << "the unprivileged user cannot run the probe from its folder";
    }
    struct Case {
        const char* name;
        std::function<void(const QString&)> leave;
        bool folderWritable;
        const char* expected; // the probe's output begins so
        const char* alsoSaid;
    };
    const auto killedInWal = [](const QString& p) {
        ASSERT_TRUE(killWriterAfter(p, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint "
                                       "= 0; INSERT INTO Alblums (Artist) VALUES ('Logged')"));
    };
    const Case cases[] = {
        {"rollback journal, read-only folder", [](const QString&) {}, false, "read-only Drake", ""},
        {"WAL without a log, read-only folder",
         [](const QString& p) { execSql(p, "PRAGMA journal_mode = WAL"); }, false,
         "read-only Drake", ""},
        {"WAL without a log, read-only file in a writable folder",
         [](const QString& p) { execSql(p, "PRAGMA journal_mode = WAL"); }, true, "read-only Drake",
         ""},
        {"WAL with its log and index, read-only folder", killedInWal, false,
         "read-only Drake|Logged", ""},
        {"WAL with its log but no index, read-only folder",
         [&](const QString& p) {
             killedInWal(p);
             QFile::remove(p + "-shm");
         },
         false, "refused", "-shm"},
        {"a hot journal, read-only folder",
         [](const QString& p) { ASSERT_TRUE(killWriterAfter(p)); }, false, "refused", "unfinished"},
    };
    const auto other = QFileDevice::ReadOther | QFileDevice::ExeOther;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | other);
        const QString folder = dir.filePath(QStringLiteral("catalogue"));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString path = folder + QStringLiteral("/Cratewise Data.cwf");
        createCatalogueFile(path);
        execSql(path, "INSERT INTO Alblums (Artist) VALUES ('Drake')");
        c.leave(path);
        if (HasFatalFailure()) {
            return;
        }
        for (const QString& f : QDir(folder).entryList(QDir::Files)) {
            QFile::setPermissions(folder + "/" + f,
                                  QFileDevice::ReadOwner | QFileDevice::ReadOther);
        }
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        other |
                        (c.folderWritable ? QFileDevice::WriteOther : QFileDevice::Permissions()));
        const FileState before = stateOf(path);

        QProcess probe;
        probe.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups",
                              QStringLiteral(CW_OPEN_PROBE), path});
        ASSERT_TRUE(probe.waitForFinished(20000));
        const QString out = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
        EXPECT_TRUE(out.startsWith(QString::fromLatin1(c.expected))) << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromLatin1(c.alsoSaid))) << out.toStdString();
        if (out.startsWith(QLatin1String("refused"))) {
            EXPECT_TRUE(out.contains(path)) << out.toStdString();
        }
        const FileState after = stateOf(path);
        // A read-only connection in a writable folder makes the log and index any reader
        // makes; the file itself stays as it was.
        if (c.folderWritable) {
            EXPECT_EQ(after.files.value("Cratewise Data.cwf"),
                      before.files.value("Cratewise Data.cwf"));
        } else {
            EXPECT_TRUE(after == before) << describe(before) << " became " << describe(after);
        }
    }
}

} // namespace
