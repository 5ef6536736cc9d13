// A logout (SIGTERM), a closed terminal (SIGHUP) and Ctrl+C (SIGINT) end the program as its
// close box does: a real signal to a real process running the program, with an edit pending.
#include "store/catalogue_file.h"
#include "store/sqlite_database.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(SessionEnd, ASignalDuringTheSplashEndsWithNothingMade) {
    QTemporaryDir folder;
    QProcess probe;
    probe.setWorkingDirectory(folder.path());
    probe.start(QStringLiteral(CW_SESSION_END_PROBE), {"1", "x", "--splash"});
    ASSERT_TRUE(probe.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("ready\n") && probe.waitForReadyRead(20000)) {
        out += probe.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("ready\n")) << out.toStdString();
    ::kill(pid_t(probe.processId()), SIGTERM);
    ASSERT_TRUE(probe.waitForFinished(20000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST(SessionEnd, ASignalStoresThePendingEditAndClosesTheCatalogue) {
    struct Case {
        int signal; // 0: no signal, the session manager's quit
        int field;  // 1 Artist, 7 Year Recorded
        const char* typed;
        bool withBox;
        const char* artist; // what the catalogue holds afterwards
        int status;
        const char* err; // a part of stderr; "" for none at all
    };
    const Case cases[] = {
        {SIGTERM, 1, "Vashti Bunyan", false, "Vashti Bunyan", 0, ""},
        {SIGHUP, 1, "Vashti Bunyan", false, "Vashti Bunyan", 0, ""},
        {SIGINT, 1, "Vashti Bunyan", false, "Vashti Bunyan", 0, ""},
        {0, 1, "Vashti Bunyan", false, "Vashti Bunyan", 0, ""},
        // A box up over the window: it goes, and the edit is still stored.
        {SIGTERM, 1, "Vashti Bunyan", true, "Vashti Bunyan", 0, ""},
        // An edit the catalogue refuses stays unstored, and stderr says why.
        {SIGTERM, 7, "soon", false, "Nick Drake", 1,
         "cratewise: the change to the current record was not stored: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "signal " << c.signal << ", " << c.typed
                                          << (c.withBox ? ", with a box" : ""));
        QTemporaryDir folder;
        const QString catalogue = folder.filePath(QStringLiteral("Cratewise Data.cwf"));
        createCatalogueFile(catalogue);
        test::execSql(catalogue, "INSERT INTO Alblums (Artist) VALUES ('Nick Drake')");

        QProcess probe;
        probe.setWorkingDirectory(folder.path());
        QStringList args{QString::number(c.field), QString::fromUtf8(c.typed)};
        if (c.withBox) {
            args << QStringLiteral("--box");
        }
        if (c.signal == 0) {
            args << QStringLiteral("--quit");
        }
        probe.start(QStringLiteral(CW_SESSION_END_PROBE), args);
        ASSERT_TRUE(probe.waitForStarted(10000));
        QByteArray out;
        while (!out.contains("ready\n") && probe.waitForReadyRead(20000)) {
            out += probe.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("ready\n")) << out.toStdString();
        if (c.signal != 0) {
            ::kill(pid_t(probe.processId()), c.signal);
        }
        ASSERT_TRUE(probe.waitForFinished(20000));
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), c.status);
        const QString err = QString::fromLocal8Bit(probe.readAllStandardError());
        if (*c.err == '\0') {
            EXPECT_FALSE(err.contains(QLatin1String("cratewise:"))) << err.toStdString();
        } else {
            EXPECT_TRUE(err.contains(QLatin1String(c.err))) << err.toStdString();
        }
        EXPECT_FALSE(QFile::exists(catalogue + QStringLiteral("-wal")));
        Database db = Database::open(catalogue, Database::Mode::ReadOnly);
        EXPECT_EQ(db.queryText("SELECT Artist FROM Alblums"), QString::fromUtf8(c.artist));
    }
}

} // namespace
} // namespace cw
