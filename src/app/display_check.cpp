#include "app/display_check.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>
#include <cstdlib>

namespace cw {
namespace {

QString howToRun(const QString& program) {
    return QStringLiteral(
               "run it on a desktop, or install Debian's xvfb package and run it under a "
               "virtual X server: xvfb-run -a %1")
        .arg(program);
}

// The platforms Qt is to try, first to last (QT_QPA_PLATFORM may list several, each with
// options after a colon); Qt's own default on this system is X11.
QList<QByteArray> platformsToTry(const QByteArray& setting) {
    QList<QByteArray> names;
    for (const QByteArray& entry : setting.split(';')) {
        const QByteArray name = entry.split(':').constFirst().trimmed();
        if (!name.isEmpty()) {
            names.append(name);
        }
    }
    if (names.isEmpty()) {
        names.append(QByteArrayLiteral("xcb"));
    }
    return names;
}

struct HeldMessage {
    QtMsgType type;
    int line;
    QByteArray category, file, function;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
QMutex heldMutex;
QList<HeldMessage> held;

void holdOrFail(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    QMutexLocker lock(&heldMutex);
    if (type == QtFatalMsg) {
        // Qt found no platform it could open, and its own text advises reinstalling, which is
        // wrong here. Its warning just before says which platform failed and why.
        QString why = QStringLiteral("no Qt platform plugin could be started");
        bool noXServer = false;
        for (const HeldMessage& m : held) {
            if (m.type == QtWarningMsg || m.type == QtCriticalMsg) {
                const QString first = m.text.section(QLatin1Char('\n'), 0, 0).trimmed();
                noXServer =
                    noXServer || first.startsWith(QLatin1String("could not connect to display"));
                why = first;
            }
        }
        const QString advice = howToRun(QStringLiteral("cratewise"));
        const QString line =
            noXServer ? QStringLiteral("cratewise: no X server answers at DISPLAY=%1; %2\n")
                            .arg(qEnvironmentVariable("DISPLAY"), advice)
                      : QStringLiteral("cratewise: no display could be opened (%1); %2\n")
                            .arg(why, advice);
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    held.append(
        HeldMessage{type, context.line, context.category, context.file, context.function, text});
}

} // namespace

DisplayEnvironment systemDisplayEnvironment() {
    DisplayEnvironment env;
    env.display = qgetenv("DISPLAY");
    env.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    env.platform = qgetenv("QT_QPA_PLATFORM");
    return env;
}

std::optional<QString> missingDisplay(const DisplayEnvironment& env, const QString& program) {
    const QList<QByteArray> platforms = platformsToTry(env.platform);
    // Only X11 is judged here. Another platform (offscreen, Wayland, a frame buffer) is Qt's
    // to open; should it fail, the guard below still turns the abort into a plain line.
    for (const QByteArray& name : platforms) {
        if (name != "xcb") {
            return std::nullopt;
        }
    }
    // Unset, Qt may still pick Wayland by itself in a Wayland session.
    if (env.display.isEmpty() && (!env.platform.isEmpty() || env.waylandDisplay.isEmpty())) {
        return QStringLiteral("cratewise: no display found (DISPLAY is not set); %1")
            .arg(howToRun(program));
    }
    return std::nullopt;
}

PlatformFailureGuard::PlatformFailureGuard() {
    previousHandler = qInstallMessageHandler(holdOrFail);
}

PlatformFailureGuard::~PlatformFailureGuard() {
    qInstallMessageHandler(previousHandler);
    QList<HeldMessage> messages;
    {
        QMutexLocker lock(&heldMutex);
        messages.swap(held);
    }
    for (const HeldMessage& m : messages) {
        QMessageLogContext context(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                                   m.function.isEmpty() ? nullptr : m.function.constData(),
                                   m.category.isEmpty() ? nullptr : m.category.constData());
        if (previousHandler) {
            previousHandler(m.type, context, m.text);
        } else {
            qt_message_output(m.type, context, m.text);
        }
    }
}

} // namespace cw
