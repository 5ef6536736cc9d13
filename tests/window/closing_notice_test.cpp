// Closing tells the truth: when the log cannot be folded back into the catalogue (another
// program reading it does not let go within a few seconds, the disk is full), the window says
// where the changes are before it ends, and the command line prints it and fails.
#include "app/command_line.h"
#include "transfer/transfer_command.h"
#include "window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTextStream>
#include <sys/mount.h>
#include <unistd.h>

namespace cw {
namespace {

class ClosingNoticeTest : public test::WindowFixture {
protected:
    // A sqlite3 process that begins a read of path and holds it for seconds (or until its
    // input closes, with -1); returns once the read has begun.
    void startReader(int seconds) {
        const QString script =
            QStringLiteral("(echo 'BEGIN;'; echo 'SELECT count(*) FROM Alblums;'; %1) | "
                           "sqlite3 \"$0\"")
                .arg(seconds < 0 ? QStringLiteral("cat")
                                 : QStringLiteral("sleep %1; echo 'COMMIT;'").arg(seconds));
        reader.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, path});
        ASSERT_TRUE(reader.waitForStarted(5000));
        ASSERT_TRUE(reader.waitForReadyRead(5000)) << reader.readAllStandardError().toStdString();
    }
    void endReader() {
        reader.closeWriteChannel();
        reader.waitForFinished(10000);
    }
    void TearDown() override {
        if (reader.state() != QProcess::NotRunning) {
            reader.kill();
            reader.waitForFinished(5000);
        }
    }
    QProcess reader;
};

const QStringList kRows{"'Nick Drake', 'Pink Moon', NULL, NULL, NULL, NULL, NULL, NULL, NULL",
                        "'Björk', 'Post', NULL, NULL, NULL, NULL, NULL, NULL, NULL"};

TEST_F(ClosingNoticeTest, AReaderThatHoldsOnIsWaitedForThenSaidAndTheChangesAreInTheLog) {
    const struct {
        int holdSeconds;
        bool said;
    } cases[] = {{1, false}, {-1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holdSeconds);
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
            QFile::remove(dir.file(f));
        }
        makeCatalogue(kRows);
        startWindow();
        type(field(1), "Stored first"); // the catalogue is in WAL from here
        key(Qt::Key_F2);
        startReader(c.holdSeconds);
        type(field(1), "Stored at the end");
        QSignalSpy end(window.get(), &frmDataEnt::endProgram);
        services.clearLog();
        window->action("mnuExit")->trigger();
        ASSERT_EQ(end.count(), 1);
        if (c.said) {
            ASSERT_EQ(services.boxes().size(), 1);
            const QString notice = services.boxes()[0].prompt;
            EXPECT_TRUE(notice.contains("another program is still reading it"))
                << notice.toStdString();
            EXPECT_TRUE(notice.contains(QStringLiteral("safe in \"%1-wal\"").arg(path)))
                << notice.toStdString();
            EXPECT_EQ(end.at(0).at(0).toInt(), 1);
            // The log holds the edit: with it beside the file, the catalogue has it.
            EXPECT_EQ(stored("SELECT count(*) FROM Alblums WHERE Artist = 'Stored at the end'"),
                      "1");
        } else {
            EXPECT_TRUE(services.boxes().isEmpty()) << services.boxes()[0].prompt.toStdString();
            EXPECT_EQ(end.at(0).at(0).toInt(), 0);
            // Nothing is left only in the log (an empty one may wait for the reader to go).
            EXPECT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
        }
        window.reset();
        endReader();
        Database db = Database::open(path, Database::Mode::ReadOnly);
        EXPECT_EQ(db.queryInt("SELECT count(*) FROM Alblums WHERE Artist = 'Stored at the end'"),
                  1);
    }
}

// An import into a catalogue another tool left in WAL, while a reader holds it: stored, but
// the log stays; the command says so and fails.
TEST_F(ClosingNoticeTest, TheCommandLineSaysTheLogCouldNotGoBackAndFails) {
    makeCatalogue(kRows);
    test::execSql(path, "PRAGMA journal_mode = WAL");
    startReader(-1);
    const QString csv = dir.file(QStringLiteral("albums.csv"));
    test::writeAll(csv, "Artist,Title\nCan,Tago Mago\n");
    QString out, err;
    QTextStream o(&out), e(&err);
    const int status = runTransferCommand(parseCommandLine({"--import", csv}).transfer, o, e);
    o.flush();
    e.flush();
    EXPECT_NE(status, 0);
    EXPECT_TRUE(err.contains(QStringLiteral("safe in \"%1-wal\"").arg(path))) << err.toStdString();
    endReader();
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums WHERE Artist = 'Can'"), "1");
}

// Edits stored in the log, then the disk fills: folding the log back cannot grow the file.
TEST_F(ClosingNoticeTest, AFullDiskAtTheEndIsSaidAndTheLogKeepsTheChanges) {
    const QString mountPoint = dir.file(QStringLiteral("small-disk"));
    ASSERT_TRUE(QDir().mkdir(mountPoint));
    if (::geteuid() != 0 ||
        ::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root (or CAP_SYS_ADMIN); not allowed here";
    }
    struct Unmount {
        QString at;
        ~Unmount() { ::umount2(QFile::encodeName(at).constData(), MNT_DETACH); }
    } unmount{mountPoint};
    path = mountPoint + QStringLiteral("/Cratewise Data.cwf");
    makeCatalogue(kRows);
    startWindow();
    const QString notes(255, QLatin1Char('n'));
    for (int i = 0; i < 60; ++i) {
        key(Qt::Key_N, Qt::ControlModifier);
        type(field(1), QStringLiteral("Album %1").arg(i));
        window->notesField()->setFocus();
        window->notesField()->insertLimited(notes);
        key(Qt::Key_F2);
    }
    ASSERT_TRUE(services.boxes().isEmpty()) << services.boxes()[0].prompt.toStdString();
    {
        QFile filler(mountPoint + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray chunk(4096, 'f');
        while (filler.write(chunk) == chunk.size() && filler.flush()) {
        }
        while (filler.write("f", 1) == 1 && filler.flush()) {
        }
    }
    QSignalSpy end(window.get(), &frmDataEnt::endProgram);
    window->action("mnuExit")->trigger();
    ASSERT_EQ(end.count(), 1);
    EXPECT_EQ(end.at(0).at(0).toInt(), 1);
    ASSERT_EQ(services.boxes().size(), 1);
    const QString notice = services.boxes()[0].prompt;
    EXPECT_TRUE(notice.contains("the disk is full")) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("safe in \"%1-wal\"").arg(path)));
    window.reset();
    QFile::remove(mountPoint + QStringLiteral("/filler"));
    Database db = Database::open(path, Database::Mode::ReadOnly);
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM Alblums WHERE Artist LIKE 'Album %'"), 60);
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check "
                          "<> 'ok'"),
              0);
}

} // namespace
} // namespace cw
