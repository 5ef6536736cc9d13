// The two reports over generated catalogues: the first page on screen, and the whole report
// as PDF, beside the SQLite floor of the same ordered pass over the keys.
#include "catalogue_generator.h"
#include "main_window/reports/report_control.h"
#include "main_window/reports/report_layout.h"
#include "main_window/reports/report_output_window.h"
#include "store/sqlite_database.h"
#include "support/recording_window_services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const char* const kArtistReport = "cw data screen by artist.rpt";
const char* const kTitleReport = "cw datascreen by title.rpt";

// Generated once and kept: a 100k catalogue takes a while to write.
QString catalogue(std::int64_t albums) {
    const QDir dir(QStringLiteral(CW_BENCH_DATA_DIR));
    dir.mkpath(QStringLiteral("."));
    const QString path = dir.filePath(QStringLiteral("reports-%1.cwf").arg(albums));
    if (!QFile::exists(path)) {
        const QString partial = path + QStringLiteral(".partial");
        QFile::remove(partial);
        cw::bench::generateCatalogue(partial, albums);
        QFile::rename(partial, path);
    }
    return path;
}

cw::ReportDefinition definition(const char* file) {
    QString error;
    auto d = cw::loadReportDefinition(
        QDir(QStringLiteral(CW_REPORT_DIR)).filePath(QLatin1String(file)), &error);
    if (!d) {
        throw std::runtime_error(error.toStdString());
    }
    return *d;
}

std::unique_ptr<cw::ReportLayout> layOut(const char* file, const QString& path) {
    cw::ReportDefinition d = definition(file);
    auto source = std::make_unique<cw::ReportSource>(path, d);
    return std::make_unique<cw::ReportLayout>(std::move(d), std::move(source),
                                              cw::PageFormat::forLocale(QLocale()),
                                              QDate::currentDate());
}

// The floor: SQLite's own ordered pass over the keys and the group field (NOCASE; no
// pagination, no painting).
void BM_FloorOrderedKeys(benchmark::State& state) {
    const QString path = catalogue(state.range(0));
    for (auto _ : state) {
        cw::Database db = cw::Database::open(path, cw::Database::Mode::ReadOnly);
        cw::Statement s = db.prepare("SELECT Alblum_ID, Artist FROM Alblums ORDER BY Artist "
                                     "COLLATE NOCASE, Title COLLATE NOCASE, Alblum_ID");
        std::int64_t n = 0;
        while (s.step()) {
            n += s.columnInt64(0);
        }
        benchmark::DoNotOptimize(n);
    }
}

// Every row read by key in title order, a page's worth at a time: what a whole report reads.
void BM_TitleRowsFetched(benchmark::State& state) {
    const QString path = catalogue(state.range(0));
    const cw::ReportDefinition d = definition(kTitleReport);
    cw::ReportSource source(path, d);
    for (auto _ : state) {
        std::int64_t n = 0;
        for (std::int64_t first = 0; first < source.rowCount(); first += 50) {
            n += std::int64_t(source.fetch(first, 50).size());
        }
        benchmark::DoNotOptimize(n);
    }
}

// Keys, groups and pages found, the first page read and painted at 100%.
void firstPagePainted(benchmark::State& state, const char* file) {
    const QString path = catalogue(state.range(0));
    for (auto _ : state) {
        auto layout = layOut(file, path);
        QImage image((layout->format().size * 96.0 / 72.0).toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        layout->paintPage(0, painter, QRectF(QPointF(0, 0), image.size()));
        painter.end();
        state.counters["pages"] = layout->pageCount();
    }
}
void BM_ArtistFirstPagePainted(benchmark::State& state) {
    firstPagePainted(state, kArtistReport);
}
void BM_TitleFirstPagePainted(benchmark::State& state) {
    firstPagePainted(state, kTitleReport);
}

// The menu command's whole path: definition read, run, output window shown and painted.
void BM_ArtistFirstPageInWindow(benchmark::State& state) {
    const QString path = catalogue(state.range(0));
    cw::RecordingWindowServices services;
    QWidget parent;
    cw::ReportControl control(
        services,
        {QLatin1String(kArtistReport), QStringLiteral(CW_REPORT_DIR),
         QStringLiteral("Cratewise Report Output "), 100, 100, 490, 300},
        [&] { return path; }, &parent);
    for (auto _ : state) {
        cw::ReportOutputWindow* window = control.run();
        if (!window) {
            state.SkipWithError("the report did not run");
            break;
        }
        benchmark::DoNotOptimize(window->grab());
        state.PauseTiming();
        delete window;
        state.ResumeTiming();
    }
}

void wholePdf(benchmark::State& state, const char* file) {
    const QString path = catalogue(state.range(0));
    cw::RecordingWindowServices services;
    QTemporaryDir dir;
    for (auto _ : state) {
        cw::ReportOutputWindow window(layOut(file, path), services);
        if (!window.savePdf(dir.filePath(QStringLiteral("report.pdf")))) {
            state.SkipWithError("the PDF was not written");
            break;
        }
        state.counters["pages"] = window.pageCount();
    }
    state.counters["MB"] = double(QFile(dir.filePath(QStringLiteral("report.pdf"))).size()) / 1e6;
}
void BM_ArtistWholePdf(benchmark::State& state) {
    wholePdf(state, kArtistReport);
}
void BM_TitleWholePdf(benchmark::State& state) {
    wholePdf(state, kTitleReport);
}

} // namespace

BENCHMARK(BM_FloorOrderedKeys)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleRowsFetched)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArtistFirstPagePainted)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleFirstPagePainted)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArtistFirstPageInWindow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArtistWholePdf)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TitleWholePdf)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
