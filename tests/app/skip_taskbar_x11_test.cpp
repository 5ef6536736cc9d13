// The taskbar states can only be seen on a real X server: start Xvfb (and openbox, when it is
// installed) and run the probe program on it.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Stops a helper process it started, by its own handle.
struct Child {
    QProcess process;
    ~Child() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000)) {
                process.kill();
                process.waitForFinished(3000);
            }
        }
    }
};

TEST(SkipTaskbarX11, SplashMainWindowAndAboutBoxStayOutOfTheTaskbar) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    if (xvfb.isEmpty() || xprop.isEmpty() || xwininfo.isEmpty()) {
        GTEST_SKIP() << "needs Xvfb, xprop and xwininfo; scripts/setup-deps.sh installs them";
    }
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));

    // -displayfd 1: the server picks a free display and writes its number to our pipe.
    Child server;
    server.process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                QStringLiteral("-screen"), QStringLiteral("0"),
                                QStringLiteral("1280x1024x24")});
    ASSERT_TRUE(server.process.waitForStarted(10000));
    QByteArray number;
    while (!number.contains('\n') && server.process.waitForReadyRead(10000)) {
        number += server.process.readAllStandardOutput();
    }
    ASSERT_TRUE(number.contains('\n')) << "Xvfb gave no display";
    const QString display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));

    Child manager;
    if (!openbox.isEmpty()) {
        manager.process.setProcessEnvironment(env);
        manager.process.setProcessChannelMode(QProcess::MergedChannels);
        manager.process.start(openbox, {});
        ASSERT_TRUE(manager.process.waitForStarted(10000));
    }

    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(CW_SKIP_TASKBAR_PROBE),
                openbox.isEmpty() ? QStringList() : QStringList{QStringLiteral("--wm")});
    ASSERT_TRUE(probe.waitForStarted(10000));
    const bool finished = probe.waitForFinished(45000);
    if (!finished) {
        probe.kill();
        probe.waitForFinished(3000);
    }
    const QString out = QString::fromLocal8Bit(probe.readAll());
    ASSERT_TRUE(finished) << out.toStdString();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(probe.exitCode(), 0)
        << out.toStdString()
        << "openbox: " << QString::fromLocal8Bit(manager.process.readAll()).toStdString();
    if (openbox.isEmpty()) {
        std::printf("no window manager installed: the states were read back as set\n");
    }
    std::printf("%s", qPrintable(out));
}

} // namespace
