// The two reports over generated catalogues: the first page on screen, and the whole report
// as PDF, beside the SQLite floors: the whole ordered pass over the keys, and the first page's
// rows alone in report order on one connection and over key ranges side by side.
#include "bench_data.h"
#include "floor/raw_connection.h"
#include "reports/report_control.h"
#include "reports/report_head.h"
#include "reports/report_layout.h"
#include "reports/report_output_window.h"
#include "store/sqlite_database.h"
#include "support/recording_window_services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using cw::bench::floorLabel;

const char* const kArtistReport = "cw data screen by artist.rpt";
const char* const kTitleReport = "cw datascreen by title.rpt";

QString catalogue(std::int64_t albums) {
    return cw::bench::cachedCatalogue(albums);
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

// As the report command lays a report out: a large one shows its first page while the rest is
// laid out on a thread of its own.
std::unique_ptr<cw::ReportLayout> layOut(const char* file, const QString& path) {
    cw::ReportDefinition d = definition(file);
    auto source = std::make_unique<cw::ReportSource>(path, d);
    return std::make_unique<cw::ReportLayout>(std::move(d), std::move(source),
                                              cw::PageFormat::forLocale(QLocale()),
                                              QDate::currentDate());
}

// The same, every page laid out before it returns.
std::unique_ptr<cw::ReportLayout> layOutWhole(const char* file, const QString& path) {
    auto layout = layOut(file, path);
    layout->waitUntilLaidOut();
    return layout;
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

// More lines than a first page holds.
constexpr int kFirstPageRows = 60;

struct PageRow {
    std::int64_t id;
    std::string first, second;
};

// SQLite's NOCASE: ASCII letters folded, then the shorter text first.
int compareNocase(const std::string& a, const std::string& b) {
    const int r = sqlite3_strnicmp(a.c_str(), b.c_str(), int(std::min(a.size(), b.size())));
    return r != 0 ? r : int(a.size()) - int(b.size());
}

bool beforeInPage(const PageRow& a, const PageRow& b) {
    if (const int c = compareNocase(a.first, b.first)) {
        return c < 0;
    }
    if (const int c = compareNocase(a.second, b.second)) {
        return c < 0;
    }
    return a.id < b.id;
}

std::string pageSql(const char* first, const char* second, bool ranged) {
    const std::string f = std::string("coalesce(") + first + ", '')";
    const std::string g = std::string("coalesce(") + second + ", '')";
    return "SELECT Alblum_ID, " + f + ", " + g + " FROM Alblums" +
           (ranged ? " WHERE Alblum_ID BETWEEN ?1 AND ?2" : "") + " ORDER BY " + f +
           " COLLATE NOCASE, " + g + " COLLATE NOCASE, Alblum_ID LIMIT " +
           std::to_string(kFirstPageRows);
}

std::vector<PageRow> readPage(sqlite3_stmt* s) {
    std::vector<PageRow> rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
        rows.push_back({sqlite3_column_int64(s, 0),
                        reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                        reinterpret_cast<const char*>(sqlite3_column_text(s, 2))});
    }
    sqlite3_reset(s);
    return rows;
}

// The first page's rows in report order: one top-N pass, as SQLite sorts with a LIMIT.
void firstPageFloor(benchmark::State& state, const char* first, const char* second) {
    cw::bench::RawConnection raw(catalogue(state.range(0)), cw::bench::Journal::Untouched, true);
    sqlite3_stmt* page = raw.prepare(pageSql(first, second, false).c_str());
    for (auto _ : state) {
        benchmark::DoNotOptimize(readPage(page).size());
    }
    state.counters["reader_threads"] = 1;
}

// Each key range's own first page side by side, then the best of them merged.
void firstPageFloorThreads(benchmark::State& state, const char* first, const char* second) {
    // As many ranges as the report's own first page reads.
    const unsigned threads =
        std::max(1u, std::min(cw::kReportHeadRanges, std::thread::hardware_concurrency()));
    const cw::bench::RangeReaders readers(catalogue(state.range(0)), threads);
    const std::string sql = pageSql(first, second, true);
    std::vector<sqlite3_stmt*> pages;
    for (unsigned i = 0; i < readers.size(); ++i) {
        pages.push_back(readers.connection(i).prepare(sql.c_str()));
        sqlite3_bind_int64(pages[i], 1, readers.low(i));
        sqlite3_bind_int64(pages[i], 2, readers.high(i));
    }
    std::vector<std::vector<PageRow>> parts(readers.size());
    for (auto _ : state) {
        readers.run([&](unsigned i) { parts[i] = readPage(pages[i]); });
        std::vector<PageRow> all;
        for (auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        const auto end = all.begin() + std::min<std::ptrdiff_t>(kFirstPageRows, all.size());
        std::partial_sort(all.begin(), end, all.end(), beforeInPage);
        benchmark::DoNotOptimize(all.front().id);
    }
    state.counters["reader_threads"] = readers.size();
}

void Floor_ReportFirstPage(benchmark::State& state) {
    firstPageFloor(state, "Artist", "Title");
}
void Floor_ReportFirstPage_Threads(benchmark::State& state) {
    firstPageFloorThreads(state, "Artist", "Title");
}
void Floor_ReportFirstPageByTitle(benchmark::State& state) {
    firstPageFloor(state, "Title", "Artist");
}
void Floor_ReportFirstPageByTitle_Threads(benchmark::State& state) {
    firstPageFloorThreads(state, "Title", "Artist");
}

// Every page's rows read by key in title order: what a whole report reads.
void BM_TitleRowsFetched(benchmark::State& state) {
    const QString path = catalogue(state.range(0));
    auto layout = layOutWhole(kTitleReport, path);
    for (auto _ : state) {
        std::int64_t n = 0;
        for (int page = 0; page < layout->pageCount(); ++page) {
            n += std::int64_t(layout->content(page).lines.size());
        }
        benchmark::DoNotOptimize(n);
    }
}

// The first page read and painted at 100%; a large report's other pages are still being laid
// out (that is stopped outside the timing).
void firstPagePainted(benchmark::State& state, const char* file) {
    const QString path = catalogue(state.range(0));
    for (auto _ : state) {
        auto layout = layOut(file, path);
        QImage image((layout->format().size * 96.0 / 72.0).toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        layout->paintPage(0, painter, QRectF(QPointF(0, 0), image.size()));
        painter.end();
        state.PauseTiming();
        layout.reset();
        state.ResumeTiming();
    }
}

// The same with one album on the first page whose Label (shown) and Notes (not shown) another
// tool filled with a megabyte each: no slower.
void BM_ArtistFirstPageWithHugeValues(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.cwf"));
    QFile::copy(catalogue(state.range(0)), path);
    {
        cw::Database db = cw::Database::open(path, cw::Database::Mode::ReadWrite);
        db.exec("PRAGMA ignore_check_constraints = ON");
        db.exec("UPDATE Alblums SET Artist = NULL, Label = printf('%.*c', 1000000, 'x'), "
                "Notes = printf('%.*c', 1000000, 'n') WHERE Alblum_ID = 1");
    }
    for (auto _ : state) {
        auto layout = layOut(kArtistReport, path);
        QImage image((layout->format().size * 96.0 / 72.0).toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        layout->paintPage(0, painter, QRectF(QPointF(0, 0), image.size()));
        painter.end();
        state.PauseTiming();
        layout.reset();
        state.ResumeTiming();
    }
}

// Every page laid out: keys sorted, groups and pages found.
void wholeLayout(benchmark::State& state, const char* file) {
    const QString path = catalogue(state.range(0));
    for (auto _ : state) {
        auto layout = layOutWhole(file, path);
        state.counters["pages"] = layout->pageCount();
    }
}
void BM_ArtistWholeLayout(benchmark::State& state) {
    wholeLayout(state, kArtistReport);
}
void BM_TitleWholeLayout(benchmark::State& state) {
    wholeLayout(state, kTitleReport);
}
void BM_ArtistFirstPagePainted(benchmark::State& state) {
    firstPagePainted(state, kArtistReport);
    floorLabel(state, "Floor_ReportFirstPage", "Floor_ReportFirstPage_Threads");
}
void BM_TitleFirstPagePainted(benchmark::State& state) {
    firstPagePainted(state, kTitleReport);
    floorLabel(state, "Floor_ReportFirstPageByTitle", "Floor_ReportFirstPageByTitle_Threads");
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
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    floorLabel(state, "Floor_ReportFirstPage", "Floor_ReportFirstPage_Threads");
}

void wholePdf(benchmark::State& state, const char* file) {
    const QString path = catalogue(state.range(0));
    cw::RecordingWindowServices services;
    QTemporaryDir dir;
    for (auto _ : state) {
        cw::ReportOutputWindow window(layOutWhole(file, path), services);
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

std::int64_t peakResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return 0;
}

// The child's part of BM_ReportPreviewPeakMemory: the artist report run through its control,
// its window shown with the first page painted, then every page laid out and the last page
// painted. Prints "<peak bytes before the report> <peak bytes after>".
int runPreviewProbe(std::int64_t albums) {
    const QString path = catalogue(albums);
    cw::RecordingWindowServices services;
    QWidget parent;
    cw::ReportControl control(
        services,
        {QLatin1String(kArtistReport), QStringLiteral(CW_REPORT_DIR),
         QStringLiteral("Cratewise Report Output "), 100, 100, 490, 300},
        [&] { return path; }, &parent);
    // Qt's painting machinery, fonts included, belongs to the baseline: the main window has
    // them before any report runs.
    QImage warm(64, 64, QImage::Format_RGB32);
    QPainter(&warm).drawText(10, 30, QStringLiteral("Albums by Artist 1996"));
    const std::int64_t baseline = peakResidentBytes();
    cw::ReportOutputWindow* window = control.run();
    if (!window) {
        return 1;
    }
    std::fprintf(stderr, "after run %lld\n", (long long)peakResidentBytes());
    benchmark::DoNotOptimize(window->grab());
    std::fprintf(stderr, "after grab %lld\n", (long long)peakResidentBytes());
    window->reportLayout().waitUntilLaidOut();
    std::fprintf(stderr, "after layout %lld\n", (long long)peakResidentBytes());
    QCoreApplication::processEvents();
    window->lastPage();
    benchmark::DoNotOptimize(window->grab());
    std::printf("%lld %lld\n", static_cast<long long>(baseline),
                static_cast<long long>(peakResidentBytes()));
    return 0;
}

// Peak resident memory of a fresh process (offscreen) before and after a report preview.
void BM_ReportPreviewPeakMemory(benchmark::State& state) {
    catalogue(state.range(0));
    long long baseline = 0;
    long long peak = 0;
    for (auto _ : state) {
        if (!cw::bench::runMemoryProbe({"--cw-preview-peak", std::to_string(state.range(0))},
                                       baseline, peak)) {
            state.SkipWithError("the memory probe failed");
            return;
        }
    }
    state.counters["baseline_MiB"] = double(baseline) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = double(peak) / (1024.0 * 1024.0);
    state.counters["report_MiB"] = double(peak - baseline) / (1024.0 * 1024.0);
}

// The first-page floors at every read size.
void firstPageSizes(benchmark::internal::Benchmark* b) {
    for (const std::int64_t n : cw::bench::readSizes()) {
        b->Arg(n);
    }
}

} // namespace

BENCHMARK(Floor_ReportFirstPage)
    ->Apply(firstPageSizes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(Floor_ReportFirstPage_Threads)
    ->Apply(firstPageSizes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(Floor_ReportFirstPageByTitle)
    ->Apply(firstPageSizes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(Floor_ReportFirstPageByTitle_Threads)
    ->Apply(firstPageSizes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FloorOrderedKeys)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TitleRowsFetched)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ArtistFirstPagePainted)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TitleFirstPagePainted)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ArtistFirstPageInWindow)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ArtistFirstPageWithHugeValues)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ArtistWholeLayout)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TitleWholeLayout)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReportPreviewPeakMemory)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ArtistWholePdf)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
// A whole PDF of 1M takes 20 s and more: one run, reported as one.
BENCHMARK(BM_ArtistWholePdf)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TitleWholePdf)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TitleWholePdf)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    cw::bench::quietOffscreenPlatform();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (argc == 3 && std::strcmp(argv[1], "--cw-preview-peak") == 0) {
        return runPreviewProbe(std::atoll(argv[2]));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
