// Runs the real start-up on an X server and asks xprop, as any other client would, whether
// the splash carries the skip-taskbar and skip-pager states, and the main window and the About
// box carry neither (the main window must stay reachable from the taskbar and Alt+Tab).
// With --wm it first waits for a window manager and then for the manager to frame each window,
// so the state read back is the one the manager keeps. Exit status: 0 every window as it
// should be, 1 some are not, 2 the probe could not run.
#include "app/frm_info.h"
#include "app/frm_splash.h"
#include "app/memory_status_source.h"
#include "app/startup.h"
#include "main_window/frm_data_ent.h"
#include "probe_support.h"
#include "support/recording_window_services.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

bool waitForWindowManager = false;
int failures = 0;

using cw::test::runTool;

QString xprop(const QStringList& args) {
    return runTool(QStringLiteral("xprop"), args);
}

QString windowProperty(QWidget& w, const char* name) {
    return xprop({QStringLiteral("-id"), QString::number(w.winId()), QString::fromLatin1(name)});
}

// The manager has taken the window on: it sits in the manager's frame, not on the root.
bool isFramed(QWidget& w) {
    const QString tree =
        runTool(QStringLiteral("xwininfo"),
                {QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(w.winId())});
    const QRegularExpression root(QStringLiteral("Root window id: (0x[0-9a-f]+)"));
    const QRegularExpression parent(QStringLiteral("Parent window id: (0x[0-9a-f]+)"));
    const auto r = root.match(tree);
    const auto p = parent.match(tree);
    return r.hasMatch() && p.hasMatch() && r.captured(1) != p.captured(1);
}

bool hasSkipStates(const QString& state) {
    return state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")) &&
           state.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER"));
}

bool hasEitherSkipState(const QString& state) {
    return state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")) ||
           state.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER"));
}

// Reads the window's state once it is mapped (and, with a manager, managed), and tells.
void check(QWidget& w, const char* what, bool outOfTaskbar) {
    auto holds = [&](const QString& state) {
        return outOfTaskbar ? hasSkipStates(state) : !hasEitherSkipState(state);
    };
    const bool ready = QTest::qWaitFor(
        [&] {
            if (!w.isVisible()) {
                return false;
            }
            const bool managed = !waitForWindowManager || isFramed(w);
            return managed && holds(windowProperty(w, "_NET_WM_STATE"));
        },
        5000);
    const QString state = windowProperty(w, "_NET_WM_STATE").trimmed();
    std::printf("%s: %s\n", what, qPrintable(state));
    if (!ready || !holds(state)) {
        std::printf("%s: FAILED (%s by the window manager)\n", what,
                    isFramed(w) ? "framed" : "not framed");
        ++failures;
    }
    std::fflush(stdout);
}

// Runs act while the About box is up (Help > About), then OK ends the show.
void whileAboutShows(cw::CratewiseProgram& program, const char* what) {
    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        auto* box = qobject_cast<cw::frmInfo*>(QApplication::activeModalWidget());
        if (!box) {
            std::printf("%s: not shown\n", what);
            ++failures;
            return;
        }
        check(*box, what, false);
        box->cmdOK()->click();
    });
    program.mainWindow().action("mnuAbout")->trigger();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    waitForWindowManager = QApplication::arguments().contains(QStringLiteral("--wm"));
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::printf("not on an X server (platform %s)\n",
                    qPrintable(QGuiApplication::platformName()));
        return 2;
    }
    if (waitForWindowManager && !cw::test::waitForWindowManager()) {
        std::printf("no window manager came up\n");
        return 2;
    }

    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
        return 2;
    }
    cw::RecordingWindowServices services;
    cw::MemoryStatus status;
    status.memoryLoad = 50;
    const cw::FixedMemoryStatusSource source(status);
    cw::StartupOptions options;
    options.splashIntervalMs = 60000; // the probe ends the splash itself once it has looked
    options.memorySource = &source;
    cw::CratewiseProgram program(services, options);

    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        auto* splash = qobject_cast<cw::frmSplash*>(QApplication::activeModalWidget());
        if (!splash) {
            std::printf("frmSplash: not shown\n");
            ++failures;
            return;
        }
        check(*splash, "frmSplash", true);
        splash->tmrSplash_Timer();
    });
    if (!program.start()) {
        std::printf("the start-up ended the program\n");
        return 2;
    }
    check(program.mainWindow(), "frmDataEnt", false);
    whileAboutShows(program, "frmInfo");
    // Shown again after hiding: nothing sets the state on a later show either.
    whileAboutShows(program, "frmInfo shown again");

    QTimer::singleShot(0, &scope, [&] { program.mainWindow().close(); });
    const int status_ = program.exec();
    QDir::setCurrent(QDir::tempPath());
    return status_ != 0 ? 2 : (failures == 0 ? 0 : 1);
}
