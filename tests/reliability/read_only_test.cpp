/*
 * Checks that a catalogue barred from writing, by its own permissions or its folder's, opens for
 * reading and keeps its bytes. The outer test builds each catalogue, sets the permissions and
 * starts this program again, filtered to the inner test. The path travels in an environment
 * variable, and the result comes back as exit code and printed text. The inner test drives the
 * window and expects the two rows the outer test inserted, in that order, so both must change
 * together.
 */
#include "window/window_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <unistd.h>

using namespace cw;
using cw::test::WindowFixture;

namespace {

// Root ignores file permissions, so the real check runs this same program again as the
// unprivileged user "nobody", on a catalogue prepared here, through the Inner test below.
const char* const kInnerVariable = "CW_READ_ONLY_CATALOGUE";

// Replaces the whole permission set, so whatever other users are to have must be in perms; the
// owner always keeps full access.
void makeWorld(const QString& path, QFileDevice::Permissions perms) {
    QFile::setPermissions(path, perms | QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                    QFileDevice::WriteOwner);
}

TEST(ReadOnlyCatalogueTest, FileOrFolderThatCannotBeWrittenOpensForReadingOnly) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the check as another user";
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        GTEST_SKIP() << "setpriv is not installed";
    }
    // The build may sit in a folder that user cannot enter.
    if (QProcess::execute(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", "test",
                                    "-x", QCoreApplication::applicationFilePath()}) != 0) {
        GTEST_SKIP() << "the unprivileged user cannot run this test program from its folder";
    }
    const auto all = QFileDevice::ReadOther | QFileDevice::ExeOther;
    struct Case {
        const char* name;
        bool folderWritable;
        bool fileWritable;
    };
    // Each case withholds one thing. In a folder closed to writing, SQLite cannot create a journal
    // or WAL beside the file, even though the file itself may be written.
    for (const Case c :
         {Case{"read-only file", true, false}, Case{"read-only folder", false, true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // QTemporaryDir makes its folder for the owner alone; without this the other user could
        // not reach the catalogue below it.
        makeWorld(dir.path(), all);
        const QString folder = dir.filePath(QStringLiteral("catalogue"));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString path = folder + QStringLiteral("/Cratewise Data.cwf");
        createCatalogueFile(path);
        test::execSql(path, "INSERT INTO Alblums (Artist, Title) VALUES ('Nick Drake', 'Pink "
                            "Moon'), ('Björk', 'Post')");
        QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                      (c.fileWritable ? QFileDevice::WriteOther : QFileDevice::Permissions()));
        makeWorld(folder, c.folderWritable ? all | QFileDevice::WriteOther : all);
        const QByteArray before = test::readAll(path);

        QProcess inner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kInnerVariable), path);
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        inner.setProcessEnvironment(env);
        inner.setProcessChannelMode(QProcess::MergedChannels);
        inner.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups",
                              QCoreApplication::applicationFilePath(),
                              "--gtest_filter=ReadOnlyCatalogueInner.*"});
        ASSERT_TRUE(inner.waitForFinished(60000));
        const QString out = QString::fromUtf8(inner.readAll());
        EXPECT_EQ(inner.exitCode(), 0) << out.toStdString();
        // A skipped test, or a filter that matches nothing, also exits with 0 but reports 0 tests
        // passed, so the exit code alone would not prove that the inner test ran.
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        EXPECT_EQ(test::readAll(path), before);
    }
}

class ReadOnlyCatalogueInner : public WindowFixture {};

TEST_F(ReadOnlyCatalogueInner, EveryFieldIsReadOnlyAndNoEditIsAccepted) {
    if (!qEnvironmentVariableIsSet(kInnerVariable)) {
        GTEST_SKIP() << "runs only as the unprivileged half of ReadOnlyCatalogueTest";
    }
    // As root the permissions would not bind, and the checks below would say nothing about them.
    ASSERT_NE(::geteuid(), 0u);
    path = qEnvironmentVariable(kInnerVariable);
    startWindow();
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_EQ(caption(), "Record: 1");
    EXPECT_EQ(text(1), "Nick Drake");
    EXPECT_TRUE(window->Data1()->isReadOnlyCatalogue());
    EXPECT_TRUE(window->Data1()->readOnlyNotice().contains("Read-only"));
    for (int f : {1, 2, 3, 6, 7, 8}) {
        EXPECT_TRUE(window->lineField(f)->isReadOnly()) << f;
    }
    EXPECT_TRUE(window->notesField()->isReadOnly());
    EXPECT_FALSE(window->cboMedium()->isEnabled());

    // Typing must leave the text alone, and the move to the second record must then raise no
    // message about an edit to store.
    field(1)->setFocus();
    QTest::keyClicks(field(1), "typed");
    EXPECT_EQ(text(1), "Nick Drake");
    key(Qt::Key_F2);
    EXPECT_EQ(caption(), "Record: 2");
    EXPECT_TRUE(services.boxes().isEmpty());

    key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_TRUE(services.boxes()[0].prompt.contains("reading only"))
        << services.boxes()[0].prompt.toStdString();
    // Emptied so that the count of one below belongs to the direct call, not to the refused
    // Ctrl+N.
    services.clearLog();
    window->createRecordAtOnce();
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_EQ(caption(), "Record: 2");
}

} // namespace
