// The start-up as a user meets it: the real program (cold_start_probe, the product's own start-up
// with its 4 s splash) started on a private X server in a folder holding the catalogue of a
// million albums, timed from the exec to the first record painted, less the splash's 4 s.
// "Cold" first drops from the operating system's file cache every file the program maps
// (libraries, plugins, fonts) and the catalogue, with posix_fadvise; pages that other running
// programs have mapped (Qt's libraries, on a shared machine) stay cached all the same, so the
// figure is a floor of a truly cold start. "Warm" runs straight after a run.
#include "bench_data.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr double kSplashSeconds = 4.0;

QString probePath() {
    return QString::fromStdString(
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "cold_start_probe")
            .string());
}

void evict(const QStringList& files) {
    for (const QString& f : files) {
        const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

struct Display {
    QProcess server;
    QString name;
    bool start() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            return false;
        }
        server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
        if (!server.waitForStarted(10000)) {
            return false;
        }
        QByteArray number;
        while (!number.contains('\n') && server.waitForReadyRead(10000)) {
            number += server.readAllStandardOutput();
        }
        name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        return number.contains('\n');
    }
    ~Display() {
        server.terminate();
        server.waitForFinished(3000);
    }
};

// The phases of the last start, in milliseconds, summed over the iterations.
struct Phases {
    double toMain = 0, toQt = 0, toSplash = 0, afterSplash = 0, splash = 0;
    int runs = 0;
} phases;

void lastPhases(long long started, const QByteArray& marks) {
    QHash<QByteArray, long long> at;
    for (const QByteArray& line : marks.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2) {
            at.insert(parts[0], parts[1].toLongLong());
        }
    }
    auto ms = [](long long ns) {
        return double(ns) / 1e6;
    };
    phases.toMain += ms(at.value("main") - started);
    phases.toQt += ms(at.value("qt-started") - at.value("main"));
    phases.toSplash += ms(at.value("splash-shown") - at.value("qt-started"));
    phases.splash += ms(at.value("splash-gone") - at.value("splash-shown"));
    phases.afterSplash += ms(at.value("first-record") - at.value("splash-gone"));
    ++phases.runs;
}

// One start in folder; the seconds from exec to the first record painted, or -1.
double startOnce(const QString& folder, const QString& display, const QStringList& args,
                 QByteArray* output = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    const long long started = nowNs();
    p.start(probePath(), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        std::fprintf(stderr, "the probe failed: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    const QByteArray out = p.readAllStandardOutput();
    if (output) {
        *output = out;
        return 0;
    }
    lastPhases(started, p.readAllStandardError());
    return double(out.trimmed().toLongLong() - started) / 1e9;
}

void BM_ColdStartBeyondSplash(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    Display display;
    if (!display.start()) {
        state.SkipWithError("needs Xvfb");
        return;
    }
    QTemporaryDir folder;
    const QString catalogue = folder.filePath(QStringLiteral("Cratewise Data.cwf"));
    const QString cached = cw::bench::cachedCatalogue(1'000'000);
    // A copy, not a link: the program changes the file it opens (its journal mode while open),
    // and the cached one must stay as generated.
    if (!QFile::copy(cached, catalogue)) {
        state.SkipWithError("cannot copy the catalogue");
        return;
    }
    // What the program maps, from a first run.
    QByteArray listing;
    if (startOnce(folder.path(), display.name, {QStringLiteral("--list-files")}, &listing) < 0) {
        state.SkipWithError("the probe did not run");
        return;
    }
    QStringList files = QString::fromLocal8Bit(listing).split('\n', Qt::SkipEmptyParts);
    files << catalogue << probePath();
    state.counters["files"] = double(files.size());

    phases = {};
    for (auto _ : state) {
        if (cold) {
            evict(files);
        }
        const double seconds = startOnce(folder.path(), display.name, {});
        if (seconds < 0) {
            state.SkipWithError("the probe failed");
            return;
        }
        state.SetIterationTime(seconds - kSplashSeconds);
    }
    const double n = std::max(phases.runs, 1);
    state.counters["exec_ms"] = phases.toMain / n;
    state.counters["qt_ms"] = phases.toQt / n;
    state.counters["to_splash_ms"] = phases.toSplash / n;
    state.counters["splash_ms"] = phases.splash / n;
    state.counters["after_splash_ms"] = phases.afterSplash / n;
    // The same without the splash's own length, whatever its timer made of the 4 s.
    state.counters["outside_splash_ms"] =
        (phases.toMain + phases.toQt + phases.toSplash + phases.afterSplash) / n;
}
BENCHMARK(BM_ColdStartBeyondSplash)
    ->ArgName("cold")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
