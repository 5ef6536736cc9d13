/*
 * Checks that a catalogue's lock admits one holder at a time, ends with the holder's process and
 * does not disturb the holder's own database connections. The rival holder is a separate program,
 * so that it can be killed outright.
 */
#include "store/catalogue_file.h"
#include "store/catalogue_lock.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

using namespace cw;

namespace {

TEST(CatalogueLockTest, OneHolderAtATimeAndNothingStaleAfterKill) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
    createCatalogueFile(path);

    QProcess holder;
    holder.start(QStringLiteral(CW_LOCK_PROBE), {path});
    // The probe prints its line only once it has the lock, so the second attempt cannot come too
    // early.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), "locked");

    try {
        CatalogueLock second(path);
        ADD_FAILURE() << "a second holder was let in";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), ErrInUse);
        EXPECT_TRUE(e.description().contains(path));
        EXPECT_TRUE(e.description().contains("is in use by a Cratewise that cannot be asked"));
    }

    ::kill(pid_t(holder.processId()), SIGKILL);
    // Waits until the killed process is really gone; until then it may still hold the lock.
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_NO_THROW(CatalogueLock after(path));
    // Nothing beside the catalogue was left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(CatalogueLockTest, OtherConnectionsOfTheHolderStillReadAndWrite) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
    createCatalogueFile(path);
    CatalogueLock lock(path);
    Database a = openCatalogue(path);
    a.exec("INSERT INTO Alblums (Artist) VALUES ('x')");
    {
        // On POSIX systems, closing any descriptor of a file drops the process's record locks on
        // it, so a second connection could cost the first its locks.
        Database b = openCatalogue(path);
        EXPECT_EQ(b.queryInt("SELECT count(*) FROM Alblums"), 1);
    }
    // Closing the second connection left the first one's file locks intact.
    a.exec("INSERT INTO Alblums (Artist) VALUES ('y')");
    EXPECT_EQ(a.queryInt("SELECT count(*) FROM Alblums"), 2);
}

} // namespace
