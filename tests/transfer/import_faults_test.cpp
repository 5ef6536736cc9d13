// An import killed half way, or stopped by a full disk, leaves the catalogue exactly as it was;
// an export onto a full disk leaves no half file.
#include "store/catalogue_file.h"
#include "store/db_error.h"
#include "support/test_support.h"
#include "transfer/csv_export.h"
#include "transfer/csv_import.h"
#include "transfer/transfer_error.h"
#include "transfer_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <sys/mount.h>
#include <unistd.h>

namespace cw {
namespace {

// A row with a five-digit number takes 270 bytes, so 20000 rows come to a little over 5 MB. The
// number in the artist keeps the rows distinct; without it they would all be the same album.
QByteArray bigCsv(int rows) {
    QByteArray csv = "Artist,Title,Notes\n";
    const QByteArray notes(250, 'n');
    for (int i = 0; i < rows; ++i) {
        csv += "Artist " + QByteArray::number(i) + ",Title," + notes + "\n";
    }
    return csv;
}

// SQLite's integrity check gives the single row "ok" for a sound file and a row for each problem
// otherwise, so exactly one "ok" is the pass.
bool wholeFile(const QString& path) {
    Database db = openCatalogue(path);
    return db.queryInt("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = "
                       "'ok'") == 1;
}

class ImportFaultsTest : public test::TransferFixture {};

TEST_F(ImportFaultsTest, KilledHalfWayThroughStoringLeavesTheCatalogueAsItWas) {
    test::execSql(catalogue_, "INSERT INTO Alblums (Artist, Title) VALUES ('Can', 'Future Days'), "
                              "('Neu!', 'Neu! 75'), ('Faust', 'IV')");
    // Three albums that were committed before the import starts, so the test can tell a rollback
    // from a catalogue that was merely emptied.
    const QStringList before = albums(catalogue_);
    const QString csv = writeFile(QStringLiteral("big.csv"), bigCsv(20000));

    QProcess child;
    child.start(QStringLiteral(CW_IMPORT_CHILD), {catalogue_, csv});
    // The child prints its one line only when it is past half of the rows, then sleeps for good.
    // Output arriving therefore means the transaction is open and will stay open until the kill.
    ASSERT_TRUE(child.waitForReadyRead(60000)) << child.readAllStandardError().toStdString();
    ASSERT_EQ(child.readLine().trimmed(), "storing");
    // Rows of the open transaction are in the catalogue's files by now.
    ASSERT_GT(QFileInfo(catalogue_).size() + QFileInfo(catalogue_ + "-journal").size() +
                  QFileInfo(catalogue_ + "-wal").size(),
              512 * 1024);
    ::kill(pid_t(child.processId()), SIGKILL);
    // Waits until the process is really gone, and its file locks with it, before the catalogue is
    // opened again.
    ASSERT_TRUE(child.waitForFinished(10000));

    // Must come before albums(). A rollback journal left by the killed child can be played back
    // only by a connection that may write, and albums() opens the file read-only.
    EXPECT_TRUE(wholeFile(catalogue_));
    EXPECT_EQ(albums(catalogue_), before);
}

// A catalogue on a tmpfs of its own, so the disk can be filled without touching the machine's.
class FullDiskTest : public test::TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        small_ = file(QStringLiteral("small-disk"));
        ASSERT_TRUE(QDir().mkdir(small_));
        // Skipping here keeps the test body from running, but TearDown still runs, which is why
        // mounted_ is set only after the mount succeeded.
        if (::geteuid() != 0 ||
            ::mount("tmpfs", QFile::encodeName(small_).constData(), "tmpfs", 0, "size=1m") != 0) {
            GTEST_SKIP() << "mounting a small tmpfs needs root (or CAP_SYS_ADMIN)";
        }
        mounted_ = true;
    }
    // Runs before dir_ is destroyed, so the temporary folder is removed without a mount inside it.
    // MNT_DETACH takes the mount away even if a file on it is still open.
    void TearDown() override {
        if (mounted_) {
            ::umount2(QFile::encodeName(small_).constData(), MNT_DETACH);
        }
    }
    QString small_;
    bool mounted_ = false;
};

TEST_F(FullDiskTest, ImportThatFillsTheDiskStoresNothing) {
    const QString path = small_ + QStringLiteral("/Cratewise Data.cwf");
    createCatalogueFile(path);
    test::execSql(path, "INSERT INTO Alblums (Artist) VALUES ('Before')");
    const QStringList before = albums(path);
    // Written to the fixture's folder and not to the small disk, so that only the catalogue's own
    // growth can fill it.
    const QString csv = writeFile(QStringLiteral("big.csv"), bigCsv(20000));
    {
        // The block closes the failed connection before the file is checked through new ones.
        Database db = openCatalogue(path);
        ImportOptions options;
        options.store = true;
        try {
            importCsvFile(db, csv, options);
            ADD_FAILURE() << "a 5 MB import fitted on a 1 MB disk";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.description().contains("disk is full")) << e.what();
            EXPECT_TRUE(e.description().contains(path)) << e.what();
        }
    }
    EXPECT_TRUE(wholeFile(path));
    EXPECT_EQ(albums(path), before);
}

TEST_F(FullDiskTest, ExportOntoAFullDiskLeavesTheOldFileAndNoHalfFile) {
    // The catalogue filled here is the one on the ordinary disk; only the export target lies on
    // the small one. An import is the quick way to get 20000 long rows into it.
    const QString csv = writeFile(QStringLiteral("big.csv"), bigCsv(20000));
    Database db = openCatalogue(catalogue_);
    ImportOptions options;
    options.store = true;
    ASSERT_TRUE(importCsvFile(db, csv, options).stored);

    const QString target = small_ + QStringLiteral("/albums.csv");
    test::writeAll(target, "old contents\n");
    try {
        exportCsvFile(db, target);
        ADD_FAILURE() << "a 5 MB export fitted on a 1 MB disk";
    } catch (const TransferError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot write \"%1\": ").arg(target)))
            << e.what();
        EXPECT_TRUE(e.message().contains("no space left on device")) << e.what();
    }
    EXPECT_EQ(test::readAll(target), "old contents\n");
    // Hidden files are listed too, so a partly written temporary file under a dotted name would
    // fail the test.
    EXPECT_EQ(QDir(small_).entryList(QDir::Files | QDir::Hidden), QStringList{"albums.csv"});
}

} // namespace
} // namespace cw
