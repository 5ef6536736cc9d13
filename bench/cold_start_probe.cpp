// The program exactly as a user starts it (display check, the 4 s splash, the catalogue of the
// current folder), which then prints, on its standard output, the wall-clock time in
// nanoseconds at which the first record was painted, and ends. With --list-files it prints
// instead every file it has mapped by then, one a line: what a cold start reads. Its standard
// error gets the moments between: main entered, Qt started, splash shown and gone.
#include "app/display_check.h"
#include "app/startup.h"
#include "main_window/frm_data_ent.h"
#include "main_window/record_binding.h"
#include "services/qt_window_services.h"
#include "services/window_icon.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <QTextStream>
#include <cstdio>
#include <ctime>
#include <optional>

namespace {

long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void mark(const char* what) {
    std::fprintf(stderr, "%s %lld\n", what, nowNs());
}

// Marks the splash's show and hide.
class SplashWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched->objectName() == QLatin1String("frmSplash")) {
            if (event->type() == QEvent::Show) {
                mark("splash-shown");
            } else if (event->type() == QEvent::Hide) {
                mark("splash-gone");
            }
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    mark("main");
    const bool listFiles = argc > 1 && QByteArray(argv[1]) == "--list-files";
    if (const auto missing = cw::missingDisplay(cw::systemDisplayEnvironment())) {
        std::fprintf(stderr, "%s\n", qPrintable(*missing));
        return 1;
    }
    std::optional<cw::PlatformFailureGuard> guard(std::in_place);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    guard.reset();
    mark("qt-started");
    SplashWatch watch;
    app.installEventFilter(&watch);
    QApplication::setApplicationName(QStringLiteral("Cratewise"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(cw::cratewiseIcon());

    cw::QtWindowServices services;
    cw::CratewiseProgram program(services);
    if (!program.start()) {
        return 1;
    }
    cw::frmDataEnt& window = program.mainWindow();
    while (window.Data1()->Caption() != QLatin1String("Record: 1")) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The fields hold the record; the next pass paints them and hands the frame to X.
    QCoreApplication::processEvents();
    const long long painted = nowNs();
    mark("first-record");
    if (listFiles) {
        QFile maps(QStringLiteral("/proc/self/maps"));
        maps.open(QIODevice::ReadOnly);
        QSet<QString> seen;
        QTextStream out(stdout);
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const qsizetype slash = line.indexOf('/');
            if (slash > 0) {
                const QString file = QString::fromLocal8Bit(line.mid(slash));
                if (!seen.contains(file)) {
                    seen.insert(file);
                    out << file << '\n';
                }
            }
        }
    } else {
        std::printf("%lld\n", painted);
    }
    std::fflush(stdout);
    return 0;
}
