// A second launch on a catalogue already open brings the running window to the front, under
// openbox and under mutter: the real program twice on a private X server, another program's
// window over the first.
#include "store/catalogue_file.h"
#include "support/test_support.h"
#include "x11_session.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Each case drives a private X session from the outside: the fixture's helpers run xprop and
// xdotool as separate processes and turn their text into window ids the test compares. Everything
// they start takes its environment from env, so the test body fills env from the started session
// before it calls any of them. The test then polls these helpers for each state in turn: manager
// up, first window active, cover active, first window active again.
class SecondLaunchX11 : public ::testing::TestWithParam<const char*> {
protected:
    // A tool that fails to start or overruns 5 s gives an empty string, which the polling callers
    // read as "not yet" and ask again.
    QString tool(const QString& program, const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }
    // xprop prints the id in hexadecimal and xdotool in decimal, so it is converted to compare as
    // text: 0x200007 becomes "2097159". An id of 0x0 gives "0", unreadable output an empty string.
    QString activeWindow() {
        const QRegularExpression id(QStringLiteral("window id # (0x[0-9a-f]+)"));
        const auto m = id.match(tool("xprop", {"-root", "_NET_ACTIVE_WINDOW"}));
        return m.hasMatch() ? QString::number(m.captured(1).toULongLong(nullptr, 16)) : QString();
    }
    QStringList mainWindows() {
        return tool("xdotool", {"search", "--onlyvisible", "--name", "^Cratewise 1\\.0$"})
            .split('\n', Qt::SkipEmptyParts);
    }
    // No file is passed: the working folder alone decides which catalogue is opened, so two starts
    // in one folder meet on the same one.
    void startProgram(QProcess& p, const QString& folder) {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder);
        p.start(qEnvironmentVariable("CW_BUILD_BIN") + QStringLiteral("/cratewise"), {});
    }
    QProcessEnvironment env;
};

TEST_P(SecondLaunchX11, RaisesTheRunningWindowAndEndsWithStatusZero) {
    using cw::test::X11Session;
    const QString manager = QString::fromLatin1(GetParam());
    if (const QString missing =
            X11Session::missingTools({"Xvfb", "xprop", "xdotool", "xmessage", manager});
        !missing.isEmpty()) {
        GTEST_SKIP() << "needs " << missing.toStdString() << "; scripts/setup-deps.sh installs it";
    }
    X11Session session;
    QString why;
    ASSERT_TRUE(session.start(why, manager)) << why.toStdString();
    env = session.environment();
    QTemporaryDir runtime;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    // While the property is unset xprop answers without an "=", so its appearance shows that the
    // manager has set the work area.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return tool("xprop", {"-root", "_NET_WORKAREA"}).contains("=");
        },
        20000))
        << manager.toStdString() << " did not come up: " << session.managerOutput().toStdString();

    QTemporaryDir folder;
    const QString catalogue = QDir(folder.path()).absoluteFilePath("Cratewise Data.cwf");
    cw::createCatalogueFile(catalogue);
    cw::test::execSql(catalogue, "INSERT INTO Alblums (Artist) VALUES ('Nick Drake')");

    cw::test::Child first;
    startProgram(first.process, folder.path());
    QString window;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The id is kept only while exactly one window matches; the later checks compare
            // against it.
            const QStringList shown = mainWindows();
            window = shown.size() == 1 ? shown.first() : QString();
            return !window.isEmpty() && activeWindow() == window;
        },
        20000))
        << "the first Cratewise did not come up active";

    cw::test::Child cover;
    cover.process.setProcessEnvironment(env);
    cover.process.start("xmessage", {"-geometry", "1280x1024+0+0", "another program"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Without another window active first, the final check would pass even if the second
            // start raised nothing.
            const QString active = activeWindow();
            return !active.isEmpty() && active != "0" && active != window;
        },
        10000))
        << "the covering window did not take the keyboard";

    QProcess second;
    startProgram(second, folder.path());
    // Before the splash's 4 s: a start that ends sooner showed none.
    ASSERT_TRUE(second.waitForFinished(3500)) << "the second start did not end before a splash";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_EQ(err, QStringLiteral("cratewise: \"%1\" is open in Cratewise already; its window is "
                                  "brought to the front.\n")
                       .arg(catalogue));
    // The manager may change the active window after the second process has ended, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindow() == window; }, 5000))
        << "the running window did not come to the front (" << manager.toStdString() << ": "
        << session.managerOutput().toStdString() << ")";
    // The same single id shows that the second start left no window of its own.
    EXPECT_EQ(mainWindows(), QStringList{window});

    ::kill(pid_t(first.process.processId()), SIGTERM);
    ASSERT_TRUE(first.process.waitForFinished(10000));
    EXPECT_EQ(first.process.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Managers, SecondLaunchX11, ::testing::Values("openbox", "mutter"));

} // namespace
