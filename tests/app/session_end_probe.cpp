// Runs the real start-up in the current folder's catalogue (offscreen), types an edit into
// the field given and says "ready" on stdout; the test then ends it with a real signal. With
// --box the About box is up when the signal comes. Exit status: the program's own, or 2 when
// the probe could not run. With --quit the probe does not wait for a signal: it quits the
// application as the session manager's end of the session does.
#include "app/memory_status_source.h"
#include "app/startup.h"
#include "main_window/frm_data_ent.h"
#include "main_window/record_binding.h"
#include "support/recording_window_services.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QApplication::arguments();
    const int field = args.value(1).toInt();
    const QString text = args.value(2);
    const bool withBox = args.contains(QStringLiteral("--box"));
    const bool duringSplash = args.contains(QStringLiteral("--splash"));
    const bool quit = args.contains(QStringLiteral("--quit"));

    cw::RecordingWindowServices services;
    cw::MemoryStatus status;
    status.memoryLoad = 50;
    const cw::FixedMemoryStatusSource source(status);
    cw::StartupOptions options;
    options.splashIntervalMs = duringSplash ? 60000 : 10;
    options.memorySource = &source;
    cw::CratewiseProgram program(services, options);
    QObject splashScope;
    if (duringSplash) {
        QTimer::singleShot(0, &splashScope, [] {
            std::printf("ready\n");
            std::fflush(stdout);
        });
        return program.start() ? 2 : program.exitStatus();
    }
    if (!program.start()) {
        std::printf("the start-up ended the program\n");
        return 2;
    }
    cw::frmDataEnt& window = program.mainWindow();
    if (!QTest::qWaitFor([&] { return window.Data1()->Caption() == "Record: 1"; }, 10000)) {
        std::printf("no record shown\n");
        return 2;
    }
    QLineEdit* edit = window.lineField(field);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        std::printf("ready\n");
        std::fflush(stdout);
        if (quit) {
            QCoreApplication::quit();
        } else if (withBox) {
            window.action("mnuAbout")->trigger();
        }
    });
    return program.exec();
}
