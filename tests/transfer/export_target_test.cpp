// Where an export may write: never the catalogue or its sidecars under any other name, never
// over a file the user may not write; and what it leaves behind: nothing when it is killed, and
// a catalogue another tool left in WAL exactly as it was.
#include "store/catalogue_file.h"
#include "support/test_support.h"
#include "transfer/csv_export.h"
#include "transfer/csv_import.h"
#include "transfer/transfer_error.h"
#include "transfer_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <functional>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

class ExportTargetTest : public test::TransferFixture {
protected:
    QStringList entries(const QString& folder) const {
        return QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    void fill(int albums) {
        sqliteCli(catalogue_, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < " +
                                  QByteArray::number(albums) +
                                  ") INSERT INTO Alblums (Artist, Title, Notes) SELECT 'Artist "
                                  "' || i, 'Title', printf('%.200c', 'n') FROM n;");
    }
    // The command line, run in the catalogue's folder, through wrapper when given (another
    // user, another mount namespace).
    QProcess* startCli(const QStringList& args, const QStringList& wrapper = {}) {
        auto* cli = new QProcess;
        cli->setWorkingDirectory(dir_.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        cli->setProcessEnvironment(env);
        if (wrapper.isEmpty()) {
            cli->start(QStringLiteral(CW_TRANSFER_CLI), args);
        } else {
            cli->start(wrapper.first(), wrapper.mid(1) + QStringList{CW_TRANSFER_CLI} + args);
        }
        return cli;
    }
};

// The catalogue or a sidecar reached by another name: a hard link, a symlinked folder, a ".."
// through a link, a bind mount of its folder. Each is refused, as an export's target and as a
// file to import, and nothing is written there.
TEST_F(ExportTargetTest, TheCatalogueUnderAnotherNameIsRefused) {
    fill(3);
    const QByteArray before = test::readAll(catalogue_);
    ASSERT_TRUE(QDir().mkpath(file("sub/inner")));
    ASSERT_TRUE(QFile::link(dir_.path(), file("alias")));
    ASSERT_TRUE(QFile::link(file("sub/inner"), file("up")));
    ASSERT_EQ(::link(QFile::encodeName(catalogue_).constData(),
                     QFile::encodeName(file("hard.cwf")).constData()),
              0);
    QTemporaryDir elsewhere;
    const QString mounted = elsewhere.filePath(QStringLiteral("mnt"));
    ASSERT_TRUE(QDir().mkdir(mounted));
    const bool bound = ::geteuid() == 0 && ::mount(QFile::encodeName(dir_.path()).constData(),
                                                   QFile::encodeName(mounted).constData(), nullptr,
                                                   MS_BIND, nullptr) == 0;
    struct Case {
        const char* name;
        QString target;
        const char* said;
    };
    const Case cases[] = {
        {"a hard link", file("hard.cwf"), "it is the catalogue itself"},
        {"a symlinked folder", file("alias/Cratewise Data.cwf-journal"), "\"-journal\" file"},
        {"a .. through a link", file("up/../../Cratewise Data.cwf-shm"), "\"-shm\" file"},
        {"a bind mount", mounted + QStringLiteral("/Cratewise Data.cwf"),
         "it is the catalogue itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!bound && c.target.startsWith(mounted)) {
            std::cout << "bind mount case skipped: it needs root\n";
            continue;
        }
        const bool existed = QFileInfo::exists(c.target);
        {
            Database db = openCatalogueForReading(catalogue_);
            try {
                exportCsvFile(db, c.target);
                ADD_FAILURE() << "written";
            } catch (const TransferError& e) {
                EXPECT_TRUE(e.message().contains(c.said)) << e.what();
            }
            try {
                importCsvFile(db, c.target, ImportOptions{});
                ADD_FAILURE() << "read as a CSV file";
            } catch (const TransferError& e) {
                EXPECT_TRUE(e.message().contains("it is the catalogue, or a file SQLite keeps "
                                                 "beside it"))
                    << e.what();
            }
        }
        EXPECT_EQ(test::readAll(catalogue_), before);
        EXPECT_EQ(QFileInfo::exists(c.target), existed);
    }
    EXPECT_EQ(test::readAll(file("hard.cwf")), before);
    if (bound) {
        ::umount2(QFile::encodeName(mounted).constData(), MNT_DETACH);
    }
}

// kill -9 half way through an export leaves no file of its own, however often. Without /proc
// to link an unnamed file by, the export writes under a private name: a kill leaves that one,
// and the next export removes it.
TEST_F(ExportTargetTest, AKilledExportLeavesNothing) {
    fill(200000);
    const QStringList before = entries(dir_.path());
    const QString folder = QFileInfo(dir_.path()).canonicalFilePath() + QLatin1Char('/');
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    const QString sh = QStringLiteral("mount -t tmpfs none /proc && exec \"$0\" \"$@\"");
    struct Case {
        const char* name;
        QStringList wrapper;
        bool leavesNothingWhenKilled;
    };
    const Case cases[] = {
        {"unnamed", {}, true},
        {"named, without /proc", {unshare, "-m", "sh", "-c", sh}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.wrapper.isEmpty() && (::geteuid() != 0 || unshare.isEmpty() || kSanitized)) {
            std::cout << "the case without /proc needs root and unshare, and a build without "
                         "sanitizers (they read their options and end in /proc): skipped\n";
            continue;
        }
        for (int kill = 0; kill < 3; ++kill) {
            std::unique_ptr<QProcess> cli(startCli({"--export", "albums.csv"}, c.wrapper));
            ASSERT_TRUE(cli->waitForStarted(10000));
            // Killed once it holds a file in the folder other than the catalogue's own.
            const QString fds = QStringLiteral("/proc/%1/fd").arg(cli->processId());
            bool writing = false;
            while (!writing && cli->state() == QProcess::Running) {
                for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::Files | QDir::System)) {
                    const QString target = fd.symLinkTarget();
                    if (target.startsWith(folder) && !target.contains(QLatin1String(".cwf"))) {
                        writing = true;
                    }
                }
            }
            ASSERT_TRUE(writing) << "the export ended before it could be killed";
            ::kill(pid_t(cli->processId()), SIGKILL);
            ASSERT_TRUE(cli->waitForFinished(10000));
            if (c.leavesNothingWhenKilled) {
                EXPECT_EQ(entries(dir_.path()), before);
            }
        }
        std::unique_ptr<QProcess> whole(startCli({"--export", "albums.csv"}, c.wrapper));
        ASSERT_TRUE(whole->waitForFinished(30000));
        EXPECT_EQ(whole->exitCode(), 0) << whole->readAllStandardError().toStdString();
        EXPECT_EQ(entries(dir_.path()), before + QStringList{"albums.csv"});
        QFile::remove(file("albums.csv"));
    }
}

// Where a named private file is used, the ones killed exports left are removed by the next
// export to that name; one an export still writes (locked) stays, as do other targets'.
TEST_F(ExportTargetTest, StalePrivateFilesOfKilledExportsAreRemoved) {
    fill(3);
    const QString stale = writeFile(QStringLiteral(".albums.csv.0badf00d.part"), "stale");
    const QString live = writeFile(QStringLiteral(".albums.csv.feedbeef.part"), "live");
    const QString other = writeFile(QStringLiteral(".other.csv.12345678.part"), "other");
    const int held = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    {
        Database db = openCatalogueForReading(catalogue_);
        EXPECT_EQ(exportCsvFile(db, file("albums.csv")).albums, 3);
    }
    ::close(held);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(live));
    EXPECT_TRUE(QFile::exists(other));
}

// A catalogue the sqlite3 program left in WAL: after an export, no log or index beside it, and
// not a byte or the modification time of it changed.
TEST_F(ExportTargetTest, ACatalogueLeftInWalIsLeftAsItWasFound) {
    fill(3);
    sqliteCli(catalogue_, "PRAGMA journal_mode = WAL;");
    const QStringList before = entries(dir_.path());
    const QByteArray bytes = test::readAll(catalogue_);
    const QDateTime modified = QFileInfo(catalogue_).lastModified();
    std::unique_ptr<QProcess> cli(startCli({"--export", "albums.csv"}));
    ASSERT_TRUE(cli->waitForFinished(30000));
    EXPECT_EQ(cli->exitCode(), 0) << cli->readAllStandardError().toStdString();
    EXPECT_EQ(entries(dir_.path()), before + QStringList{"albums.csv"});
    EXPECT_EQ(test::readAll(catalogue_), bytes);
    EXPECT_EQ(bytes.mid(18, 2), QByteArray("\x02\x02"));
    EXPECT_EQ(QFileInfo(catalogue_).lastModified(), modified);
}

// A target the user may not write is refused as cp refuses it, even in a folder the user may
// write. Root may write anything, so the export runs as the unprivileged user "nobody".
TEST_F(ExportTargetTest, ATargetTheUserMayNotWriteIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the export as another user";
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        GTEST_SKIP() << "setpriv is not installed";
    }
    const QStringList nobody{setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    fill(3);
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0777);
    ::chmod(QFile::encodeName(catalogue_).constData(), 0666);
    const QString target = writeFile(QStringLiteral("albums.csv"), "old\n");
    ::chmod(QFile::encodeName(target).constData(), 0644);
    std::unique_ptr<QProcess> probe(startCli({"--version"}, nobody));
    if (!probe->waitForFinished(10000) || probe->exitStatus() != QProcess::NormalExit ||
        probe->exitCode() == 126 || probe->exitCode() == 127) {
        GTEST_SKIP() << "the unprivileged user cannot run the command from its folder";
    }
    std::unique_ptr<QProcess> cli(startCli({"--export", "albums.csv"}, nobody));
    ASSERT_TRUE(cli->waitForFinished(30000));
    const QString err = QString::fromUtf8(cli->readAllStandardError());
    EXPECT_EQ(cli->exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith("cratewise: Cannot write \"albums.csv\": permission denied"))
        << err.toStdString();
    EXPECT_EQ(test::readAll(target), "old\n");
    EXPECT_EQ(QFileInfo(target).ownerId(), 0u);
}

} // namespace
} // namespace cw
