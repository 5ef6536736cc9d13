// One Cratewise per catalogue: a start asks the holder of the catalogue, through its socket
// in the user's runtime folder, what it is. The holder here is the test (the same server the
// program runs), the asking start the real program.
#include "app/catalogue_holder.h"
#include "store/catalogue_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace cw {
namespace {

struct Start {
    int status = -1;
    QString err;
};

// Runs the program in folder and lets the test's own server answer meanwhile.
Start runProgram(const QString& folder, const QString& runtime, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(qEnvironmentVariable("CW_BUILD_BIN") + QStringLiteral("/cratewise"), args);
    Start s;
    if (!p.waitForStarted(10000)) {
        return s;
    }
    // The splash would show after 4 s: a start that ends sooner showed none.
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 3500)) {
        p.kill();
        p.waitForFinished(5000);
        s.err = QStringLiteral("still running: it did not end before the splash");
        return s;
    }
    s.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    s.err = QString::fromLocal8Bit(p.readAllStandardError());
    return s;
}

TEST(CatalogueHolder, ASecondStartIsAnsweredByTheHolderAndEnds) {
    struct Case {
        HolderKind holder;
        QStringList args;
        int status;
        const char* err; // the whole of stderr: %1 the catalogue, %2 its other name
        bool raised;
    };
    const Case cases[] = {
        {HolderKind::Window,
         {},
         0,
         "cratewise: \"%1\" is open in Cratewise already; its window is brought to the front.\n",
         true},
        // The same file by another name is the same catalogue.
        {HolderKind::Window,
         {"again.cwf"},
         0,
         "cratewise: \"%2\" is open in Cratewise already; its window is brought to the front.\n",
         true},
        {HolderKind::Window,
         {"--import", "a.csv"},
         1,
         "cratewise: The catalogue \"%1\" is open in a Cratewise window. Close that window "
         "(File > Exit), then run the import again.\n",
         false},
        {HolderKind::Import,
         {"--export", "b.csv"},
         1,
         "cratewise: The catalogue \"%1\" is in use by a command-line import (cratewise "
         "--import) of yours. Once it has finished, run the export again.\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QTemporaryDir folder;
        QTemporaryDir runtime;
        ASSERT_TRUE(QFile::setPermissions(runtime.path(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString catalogue = QDir(folder.path()).absoluteFilePath("Cratewise Data.cwf");
        createCatalogueFile(catalogue);
        ASSERT_TRUE(QFile::link(catalogue, folder.filePath("again.cwf")));
        test::writeAll(folder.filePath("a.csv"), "Artist\nCan\n");
        const QByteArray before = test::readAll(catalogue);

        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        bool raised = false;
        auto server =
            c.holder == HolderKind::Window
                ? std::make_unique<HolderServer>(catalogue, c.holder, [&] { raised = true; })
                : std::make_unique<HolderServer>(catalogue, c.holder);
        ASSERT_TRUE(server->isListening());
        const Start s = runProgram(folder.path(), runtime.path(), c.args);
        EXPECT_EQ(s.status, c.status) << s.err.toStdString();
        EXPECT_EQ(s.err, QString::fromUtf8(c.err)
                             .replace("%1", catalogue)
                             .replace("%2", folder.filePath("again.cwf")));
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(test::readAll(catalogue), before);
        EXPECT_FALSE(QFile::exists(folder.filePath("b.csv")));
        server.reset();
        // The holder gone, its socket goes too; nothing answers any more.
        EXPECT_EQ(int(askHolder(catalogue, false).state), int(HolderAnswer::State::NoOne));
        qunsetenv("XDG_RUNTIME_DIR");
    }
}

} // namespace
} // namespace cw
