// The read-ahead during the splash reads and nothing else: the file, its folder and its
// journal are as they were, files it must leave alone are left alone, and stopping it never
// waits on the disk or on another program.
#include "store/catalogue_file.h"
#include "store/catalogue_read_ahead.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>

using namespace cw;

namespace {

class CatalogueReadAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        createCatalogueFile(path_);
        test::execSql(path_, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 5000) INSERT INTO Alblums (Artist, Notes) "
                             "SELECT 'Artist ' || i, printf('%.200c', 'x') FROM n");
    }

    // The folder's files, each with a digest of its bytes.
    std::map<std::string, std::string> folder() const {
        std::map<std::string, std::string> out;
        for (const QString& name :
             QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            out[name.toStdString()] = QCryptographicHash::hash(test::readAll(dir_.filePath(name)),
                                                               QCryptographicHash::Sha256)
                                          .toHex()
                                          .toStdString();
        }
        return out;
    }

    QTemporaryDir dir_;
    QString path_ = dir_.filePath(QStringLiteral("Cratewise Data.cwf"));
};

TEST_F(CatalogueReadAheadTest, ReadsTheKeyIndexAndChangesNothing) {
    const auto before = folder();
    const QDateTime modified = QFileInfo(path_).lastModified();
    {
        CatalogueReadAhead readAhead(path_);
        readAhead.join();
        EXPECT_TRUE(readAhead.completed());
    }
    EXPECT_EQ(folder(), before);
    EXPECT_EQ(QFileInfo(path_).lastModified(), modified);
}

TEST_F(CatalogueReadAheadTest, LeavesAFileWithACrashToRecoverAlone) {
    // A journal beside the file: the real open decides what to do with it.
    test::writeAll(path_ + "-journal", QByteArray(512, '\0'));
    const auto before = folder();
    CatalogueReadAhead withJournal(path_);
    withJournal.join();
    EXPECT_FALSE(withJournal.completed());
    EXPECT_EQ(folder(), before);
}

TEST_F(CatalogueReadAheadTest, LeavesAWriteAheadLogDatabaseAlone) {
    // Left in WAL mode by another tool: even reading would make a -shm file beside it.
    test::execSql(path_, "PRAGMA journal_mode = WAL");
    const auto before = folder();
    ASSERT_EQ(before.count("Cratewise Data.cwf-wal"), 0u);
    CatalogueReadAhead readAhead(path_);
    readAhead.join();
    EXPECT_FALSE(readAhead.completed());
    EXPECT_EQ(folder(), before);
}

TEST_F(CatalogueReadAheadTest, AFifoOrAFolderUnderTheNameNeverBlocksTheStart) {
    QFile::remove(path_);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path_).constData(), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    {
        CatalogueReadAhead readAhead(path_);
        readAhead.join();
        EXPECT_FALSE(readAhead.completed());
    }
    QFile::remove(path_);
    ASSERT_TRUE(QDir().mkdir(path_));
    CatalogueReadAhead onFolder(path_);
    onFolder.join();
    EXPECT_FALSE(onFolder.completed());
    EXPECT_LT(clock.elapsed(), 5000); // a blocked open would hang here, not be slow
}

TEST_F(CatalogueReadAheadTest, AWriterHoldingTheFileMakesItGiveUpAtOnce) {
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path_.toUtf8().constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QElapsedTimer clock;
    clock.start();
    {
        CatalogueReadAhead readAhead(path_);
        readAhead.join(); // gives up by itself: no wait for the writer's 2 s busy timeout
        EXPECT_FALSE(readAhead.completed());
    }
    EXPECT_LT(clock.elapsed(), 1500);
    // The writer was not disturbed and still holds its transaction.
    EXPECT_EQ(sqlite3_exec(writer, "UPDATE Alblums SET Artist = 'x' WHERE Alblum_ID = 1", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
}

TEST_F(CatalogueReadAheadTest, FinishStopsItAndFreesTheFileForTheRealOpen) {
    CatalogueReadAhead readAhead(path_);
    readAhead.finish();
    // No read transaction is left: a writer gets its exclusive lock at once.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path_.toUtf8().constData(), &writer), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
}

TEST(CatalogueReadAheadMissing, NoFileIsNoWork) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
    CatalogueReadAhead readAhead(path);
    readAhead.join();
    EXPECT_FALSE(readAhead.completed());
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
