// The command line run by a user who may not enter the catalogue's folder: it says
// "permission denied", never that there is no catalogue.
#include "store/catalogue_file.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace cw {
namespace {

// Builds, as root, a folder that only root can enter, with a catalogue and a CSV file inside, then
// starts the command there through setpriv as an unprivileged user. An export and a dry-run import
// must both exit with 1 and name the permission as the cause. It skips itself unless it runs as
// root, finds setpriv and can run the command as that user.
TEST(TransferPermissionTest, AFolderTheUserMayNotEnterIsSaidToBeSo) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the command as another user";
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        GTEST_SKIP() << "setpriv is not installed";
    }
    const QStringList asNobody{"--reuid=65534", "--regid=65534", "--clear-groups"};
    // Run as the other user, so it also fails when a folder on the way to the command is closed to
    // that user.
    if (QProcess::execute(setpriv, asNobody + QStringList{"test", "-x", CW_TRANSFER_CLI}) != 0) {
        GTEST_SKIP() << "the unprivileged user cannot run the command from its folder";
    }
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("private"));
    ASSERT_TRUE(QDir().mkdir(folder));
    createCatalogueFile(folder + QStringLiteral("/Cratewise Data.cwf"));
    test::writeAll(folder + QStringLiteral("/a.csv"), "Artist\nCan\n");
    // The digits are Qt's owner, user, group and other flags, here the same as mode 0755.
    // QTemporaryDir makes its folder for the owner alone, so without this the outer folder would
    // refuse before "private" does.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755));
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const QStringList& args :
         {QStringList{"--export", "out.csv"}, QStringList{"--import", "a.csv", "--dry-run"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess cli;
        cli.setWorkingDirectory(folder); // entered as root, then run as the other user
        cli.start(setpriv, asNobody + QStringList{CW_TRANSFER_CLI} + args);
        ASSERT_TRUE(cli.waitForFinished(30000));
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        EXPECT_EQ(cli.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("permission denied")) << err.toStdString();
        EXPECT_FALSE(err.contains("There is no catalogue")) << err.toStdString();
    }
}

} // namespace
} // namespace cw
