#pragma once

// A private X server (Xvfb) with a window manager (openbox, when it is installed), for the
// tests whose subject only a real X server shows: taskbar states, which window is active.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

namespace cw::test {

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

class X11Session {
public:
    // The tools the probes need beside the server; empty when all are installed.
    static QString missingTools(const QStringList& tools) {
        for (const QString& tool : tools) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                return tool;
            }
        }
        return {};
    }

    // Starts the server and the manager (openbox, or mutter as GNOME runs it on X11); false
    // (with `why`) when the server gave no display or the manager did not start.
    bool start(QString& why, const QString& manager = QStringLiteral("openbox")) {
        // -displayfd 1: the server picks a free display and writes its number to our pipe.
        server_.process.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                              {QStringLiteral("-displayfd"), QStringLiteral("1"),
                               QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                               QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("1280x1024x24")});
        if (!server_.process.waitForStarted(10000)) {
            why = QStringLiteral("Xvfb did not start");
            return false;
        }
        QByteArray number;
        while (!number.contains('\n') && server_.process.waitForReadyRead(10000)) {
            number += server_.process.readAllStandardOutput();
        }
        if (!number.contains('\n')) {
            why = QStringLiteral("Xvfb gave no display");
            return false;
        }
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("DISPLAY"),
                    QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env_.remove(QStringLiteral("WAYLAND_DISPLAY"));

        const QString program = QStandardPaths::findExecutable(manager);
        if (!program.isEmpty()) {
            manager_.process.setProcessEnvironment(env_);
            manager_.process.setProcessChannelMode(QProcess::MergedChannels);
            // mutter alone, without a session bus or a session manager to talk to.
            const QStringList args =
                manager == QLatin1String("mutter")
                    ? QStringList{QStringLiteral("--replace"), QStringLiteral("--x11"),
                                  QStringLiteral("--sm-disable")}
                    : QStringList{};
            // A manager that gives up at once (the new server not ready for it under load)
            // is started again, a few times.
            for (int attempt = 0; attempt < 3; ++attempt) {
                manager_.process.start(program, args);
                if (!manager_.process.waitForStarted(10000)) {
                    why = manager + QStringLiteral(" did not start");
                    return false;
                }
                if (managerCameUp()) {
                    return true;
                }
            }
            why = manager + QStringLiteral(" ended at once: ") + managerOutput();
            return false;
        }
        return true;
    }

    bool hasWindowManager() const { return manager_.process.state() != QProcess::NotRunning; }
    const QProcessEnvironment& environment() const { return env_; }
    QString managerOutput() { return QString::fromLocal8Bit(manager_.process.readAll()); }

    // Runs a probe program on the display; its exit code and what it printed.
    int runProbe(const QString& program, QStringList args, QString& output, int timeoutMs = 45000) {
        if (hasWindowManager()) {
            args.prepend(QStringLiteral("--wm"));
        }
        QProcess probe;
        probe.setProcessEnvironment(env_);
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(program, args);
        if (!probe.waitForStarted(10000)) {
            output = QStringLiteral("the probe did not start");
            return -1;
        }
        const bool finished = probe.waitForFinished(timeoutMs);
        if (!finished) {
            probe.kill();
            probe.waitForFinished(3000);
        }
        output = QString::fromLocal8Bit(probe.readAll());
        if (!finished) {
            output += QStringLiteral("\n(the probe did not finish)");
            return -1;
        }
        return probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    }

private:
    // Waits until the manager announces itself on the root window, or ends.
    bool managerCameUp() {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000) {
            if (manager_.process.waitForFinished(50)) {
                return false;
            }
            QProcess xprop;
            xprop.setProcessEnvironment(env_);
            xprop.start(QStringLiteral("xprop"),
                        {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            if (xprop.waitForFinished(5000) &&
                xprop.readAllStandardOutput().contains("window id")) {
                return true;
            }
        }
        return manager_.process.state() != QProcess::NotRunning;
    }

    Child server_;
    Child manager_;
    QProcessEnvironment env_;
};

} // namespace cw::test
