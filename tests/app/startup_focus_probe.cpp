// Runs the real start-up on an X server and checks, as a user would find it, that once the
// splash has gone the main window is the active one and the first keys typed (through the
// XTEST extension, as from a keyboard) land in Artist. With --wm it first waits for a window
// manager, whose idea of the active window is then read back too. Exit status: 0 all held,
// 1 some did not, 2 the probe could not run.
#include "app/memory_status_source.h"
#include "app/startup.h"
#include "main_window/frm_data_ent.h"
#include "main_window/record_binding.h"
#include "probe_support.h"
#include "store/catalogue_file.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

int failures = 0;

void fail(const char* what) {
    std::printf("FAILED: %s\n", what);
    std::fflush(stdout);
    ++failures;
}

QString xpropRoot(const QStringList& names) {
    return cw::test::runTool(QStringLiteral("xprop"), QStringList{QStringLiteral("-root")} + names);
}

// The manager's active window, as _NET_ACTIVE_WINDOW on the root names it; 0 if none.
WId managersActiveWindow() {
    const QRegularExpression id(QStringLiteral("window id # (0x[0-9a-f]+)"));
    const auto m = id.match(xpropRoot({QStringLiteral("_NET_ACTIVE_WINDOW")}));
    return m.hasMatch() ? WId(m.captured(1).toULongLong(nullptr, 16)) : WId(0);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const bool withManager = QApplication::arguments().contains(QStringLiteral("--wm"));
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::printf("not on an X server (platform %s)\n",
                    qPrintable(QGuiApplication::platformName()));
        return 2;
    }
    if (withManager && !cw::test::waitForWindowManager()) {
        std::printf("no window manager came up\n");
        return 2;
    }

    QTemporaryDir dir;
    if (cw::test::oneAlbumCatalogueIn(dir).isEmpty()) {
        return 2;
    }

    cw::RecordingWindowServices services;
    cw::MemoryStatus status;
    status.memoryLoad = 50;
    const cw::FixedMemoryStatusSource source(status);
    cw::StartupOptions options;
    options.splashIntervalMs = 700; // long enough for the manager to take the splash on
    options.memorySource = &source;
    cw::CratewiseProgram program(services, options);
    if (!program.start()) {
        std::printf("the start-up ended the program\n");
        return 2;
    }
    cw::frmDataEnt& window = program.mainWindow();
    if (!QTest::qWaitFor([&] { return window.Data1()->Caption() == "Record: 1"; }, 10000)) {
        std::printf("no record shown\n");
        return 2;
    }

    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 5000)) {
        fail("the main window did not become active after the splash");
    }
    if (withManager &&
        !QTest::qWaitFor([&] { return managersActiveWindow() == window.winId(); }, 5000)) {
        fail("the window manager does not hold the main window active");
    }
    std::printf("active window: %s, focus: %s\n",
                QApplication::activeWindow()
                    ? qPrintable(QApplication::activeWindow()->objectName())
                    : "none",
                QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName())
                                            : "none");

    // Keys from the keyboard, not sent to any window in particular.
    QProcess typist;
    typist.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                             QStringLiteral("40"), QStringLiteral("xyz")});
    const bool typed = QTest::qWaitFor(
        // At the caret, which a shown value leaves at its start.
        [&] { return window.lineField(1)->text().contains(QStringLiteral("xyz")); }, 10000);
    typist.waitForFinished(5000);
    std::printf("Artist: \"%s\", Title: \"%s\"\n", qPrintable(window.lineField(1)->text()),
                qPrintable(window.lineField(2)->text()));
    if (!typed) {
        fail("the keys typed after the splash did not reach Artist");
    }

    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        // Leave the typed text unstored: the close must not ask or fail on it.
        window.lineField(1)->undo();
        window.close();
    });
    const int loopStatus = program.exec();
    QDir::setCurrent(QDir::tempPath());
    std::fflush(stdout);
    return loopStatus != 0 ? 2 : (failures == 0 ? 0 : 1);
}
