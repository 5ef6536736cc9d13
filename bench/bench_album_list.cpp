// The album list over generated catalogues, at the level of its model and its window drawn
// offscreen (QWidget::grab of the table: the paint, not the screen's pixels): the window
// opened with its first screenful, a drag of the scroll bar to a random place, a filter that
// matches little (first screenful and whole count), the sort by Artist (first screenful and
// whole order), a sorted list after an edit that moves nothing, Enter to the main window; each
// beside its raw SQLite floors doing the same work on one thread and on the product's number of
// threads. Gappy catalogues (10,000 deleted ranges) join every figure. Peak memory comes from a
// fresh process (--cw-list-memory).
#include "bench_data.h"
#include "floor/raw_connection.h"

#include "browse/album_list_model.h"
#include "browse/browse_window.h"
#include "main_window/frm_data_ent.h"
#include "store/catalogue_file.h"
#include "store/general_collation.h"
#include "store/record_set.h"
#include "support/recording_window_services.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

namespace cw::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScreenRows = 30;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The catalogue of count albums, or (gappy) a copy of it without 10,000 ranges of three keys
// spread evenly, made once beside it.
QString listCatalogue(std::int64_t count, bool gappy) {
    const QString plain = cachedCatalogue(count);
    if (!gappy) {
        return plain;
    }
    const QString copy = plain + QStringLiteral(".gaps.cwf");
    if (!QFile::exists(copy)) {
        const QString partial = copy + QStringLiteral(".part");
        QFile::remove(partial);
        if (!QFile::copy(plain, partial)) {
            throw std::runtime_error("cannot copy the catalogue");
        }
        RawConnection db(partial, Journal::Untouched);
        const std::int64_t step = std::max<std::int64_t>(count / 10'000, 4);
        const QByteArray sql =
            QStringLiteral("DELETE FROM Alblums WHERE Alblum_ID % %1 < 3").arg(step).toUtf8();
        db.exec(sql.constData());
        QFile::rename(partial, copy);
    }
    return copy;
}

void sizesAndGaps(benchmark::internal::Benchmark* b) {
    for (const std::int64_t n : {std::int64_t(1'000'000), kLargeSize}) {
        if (n == kLargeSize && !largeRunsWanted()) {
            continue;
        }
        b->Args({n, 0});
        b->Args({n, 1});
    }
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

void spin() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void waitFor(const std::function<bool()>& done) {
    while (!done()) {
        spin();
    }
}

void paint(QTableView* table) {
    benchmark::DoNotOptimize(table->viewport()->grab());
}

ListQuery rareFilter() {
    ListQuery q;
    q.filter.kind = ListFilter::Kind::Contains;
    q.filter.term = rareTerm();
    return q;
}

ListQuery byArtist() {
    ListQuery q;
    q.sortColumn = Field::Artist;
    return q;
}

// As Record > Browse Albums opens it: on the main window's record set's keys.
void BM_ListOpenFirstScreen(benchmark::State& state) {
    const QString path = listCatalogue(state.range(0), state.range(1));
    RecordingWindowServices services;
    Database db = openCatalogueForReading(path);
    RecordSet records(db);
    for (auto _ : state) {
        const auto t = Clock::now();
        BrowseWindow list(services, path, {}, records.keyset());
        list.show();
        paint(list.table());
        state.SetIterationTime(seconds(t));
        // Its own keys are read meanwhile; they come before it closes, outside the figure.
        waitFor([&] { return !list.model()->isReading(); });
    }
}

void BM_ListScrollAnywhere(benchmark::State& state) {
    const QString path = listCatalogue(state.range(0), state.range(1));
    RecordingWindowServices services;
    BrowseWindow list(services, path);
    list.show();
    paint(list.table());
    std::mt19937_64 random(7);
    QScrollBar* bar = list.scrollBar();
    for (auto _ : state) {
        const int to = int(random() % std::uint64_t(bar->maximum() + 1));
        const auto t = Clock::now();
        bar->setValue(to);
        paint(list.table());
        state.SetIterationTime(seconds(t));
    }
}

// first: until the first screenful is there; else until the whole count is.
void listRead(benchmark::State& state, const ListQuery& query, bool first) {
    const QString path = listCatalogue(state.range(0), state.range(1));
    AlbumListModel model(path);
    std::int64_t rows = 0;
    for (auto _ : state) {
        model.setQuery({});
        const auto t = Clock::now();
        model.setQuery(query);
        if (first) {
            waitFor([&] {
                return !model.isReading() ||
                       (model.rowCount() >= kScreenRows && model.keyAt(kScreenRows - 1));
            });
            for (int r = 0; r < std::min(kScreenRows, model.rowCount()); ++r) {
                benchmark::DoNotOptimize(model.rowTexts(r));
            }
        } else {
            waitFor([&] { return !model.isReading(); });
        }
        state.SetIterationTime(seconds(t));
        rows = model.matchesFound();
    }
    state.counters["rows"] = double(rows);
}

void BM_ListFilterFirstScreen(benchmark::State& state) {
    listRead(state, rareFilter(), true);
}
void BM_ListFilterWholeCount(benchmark::State& state) {
    listRead(state, rareFilter(), false);
}
void BM_ListSortFirstScreen(benchmark::State& state) {
    listRead(state, byArtist(), true);
}
void BM_ListSortWholeOrder(benchmark::State& state) {
    listRead(state, byArtist(), false);
}

// A list sorted by Artist after another connection's edit that moves no album (the last
// album's empty Notes turned to no Notes and back): from the model's read again to the list whole
// again.
void BM_ListSortedAfterAnEdit(benchmark::State& state) {
    const QString path = listCatalogue(state.range(0), state.range(1));
    AlbumListModel model(path);
    model.setQuery(byArtist());
    waitFor([&] { return !model.isReading(); });
    const int sorted = model.ordersSorted();
    RawConnection writer(path, Journal::Untouched);
    static constexpr char kToggleNotes[] =
        "UPDATE Alblums SET Notes = CASE WHEN Notes IS NULL THEN '' ELSE NULL END "
        "WHERE Alblum_ID = (SELECT max(Alblum_ID) FROM Alblums) AND (Notes IS NULL OR Notes = '')";
    int toggles = 0;
    for (auto _ : state) {
        writer.exec(kToggleNotes);
        ++toggles;
        const auto t = Clock::now();
        if (!model.refreshIfChanged()) {
            state.SkipWithError("the edit was not seen");
            return;
        }
        waitFor([&] { return !model.isReading(); });
        state.SetIterationTime(seconds(t));
    }
    if (toggles % 2 == 1) {
        writer.exec(kToggleNotes); // the catalogue as it was
    }
    state.counters["sorted_again"] = double(model.ordersSorted() - sorted);
}

void BM_ListEnterToMainWindow(benchmark::State& state) {
    const QString path = listCatalogue(state.range(0), state.range(1));
    RecordingWindowServices services;
    frmDataEnt window(services, path);
    if (!window.Form_Load()) {
        state.SkipWithError("the main window did not load");
        return;
    }
    QCoreApplication::processEvents();
    window.action("mnuBrowseAlbums")->trigger();
    BrowseWindow* list = window.browseWindow();
    std::mt19937_64 random(11);
    for (auto _ : state) {
        const int row = int(random() % std::uint64_t(list->model()->rowCount()));
        list->table()->setCurrentIndex(list->model()->index(row, 0));
        const auto t = Clock::now();
        emit list->albumChosen(*list->model()->keyAt(row));
        window.repaint();
        state.SetIterationTime(seconds(t));
    }
}

// Floors: the same SQL work on plain sqlite3 connections, with the same text predicate.
void registerContains(RawConnection& c) {
    sqlite3_create_function(
        c.handle(), kGeneralContains, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        [](sqlite3_context* ctx, int, sqlite3_value** v) {
            const auto* a = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
            const auto* b = reinterpret_cast<const char*>(sqlite3_value_text(v[1]));
            sqlite3_result_int(ctx, a && b &&
                                        containsGeneralText(a, sqlite3_value_bytes(v[0]), b,
                                                            sqlite3_value_bytes(v[1])));
        },
        nullptr, nullptr);
}

const char kFloorFilterSql[] =
    "SELECT Alblum_ID FROM Alblums WHERE Alblum_ID BETWEEN ?2 AND ?3 AND (CW_CONTAINS(Artist, "
    "?1) OR CW_CONTAINS(Title, ?1) OR CW_CONTAINS(Label, ?1)) ORDER BY Alblum_ID";
const char kFloorSortSql[] = "SELECT Artist, Alblum_ID FROM Alblums WHERE Alblum_ID BETWEEN ?2 "
                             "AND ?3 ORDER BY Artist COLLATE CW_GENERAL, Alblum_ID LIMIT ?6";

std::int64_t floorRange(RawConnection& c, const char* sql, std::int64_t low, std::int64_t high,
                        std::int64_t limit) {
    sqlite3_stmt* s = c.prepare(sql);
    const QByteArray term = rareTerm().toUtf8();
    sqlite3_bind_text(s, 1, term.constData(), int(term.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 2, low);
    sqlite3_bind_int64(s, 3, high);
    sqlite3_bind_int64(s, 6, limit);
    std::int64_t n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++n;
    }
    sqlite3_reset(s);
    return n;
}

// threads 0: one; else the product's number.
void floorRead(benchmark::State& state, const char* sql, std::int64_t limit, bool threaded) {
    const QString path = listCatalogue(state.range(0), state.range(1));
    const unsigned threads = threaded ? floorThreads(state.range(0)) : 1;
    RangeReaders readers(path, threads);
    for (unsigned i = 0; i < readers.size(); ++i) {
        registerContains(readers.connection(i));
    }
    std::int64_t rows = 0;
    for (auto _ : state) {
        std::atomic<std::int64_t> n{0};
        const auto t = Clock::now();
        readers.run([&](unsigned i) {
            n += floorRange(readers.connection(i), sql, readers.low(i), readers.high(i), limit);
        });
        state.SetIterationTime(seconds(t));
        rows = n;
    }
    state.counters["rows"] = double(rows);
}

void BM_FloorFilterCount1(benchmark::State& s) {
    floorRead(s, kFloorFilterSql, -1, false);
}
void BM_FloorFilterCountN(benchmark::State& s) {
    floorRead(s, kFloorFilterSql, -1, true);
}
void BM_FloorSortTop1(benchmark::State& s) {
    floorRead(s, kFloorSortSql, 200, false);
}
void BM_FloorSortTopN(benchmark::State& s) {
    floorRead(s, kFloorSortSql, 200, true);
}
void BM_FloorSortWhole1(benchmark::State& s) {
    floorRead(s, kFloorSortSql, -1, false);
}
// A screenful of rows by key at a random place: the page read a scroll needs.
void BM_FloorPageAnywhere(benchmark::State& state) {
    const QString path = listCatalogue(state.range(0), state.range(1));
    RawConnection c(path, Journal::Untouched, true);
    const std::vector<std::int64_t> keys = c.loadKeys();
    sqlite3_stmt* s = c.prepare("SELECT * FROM Alblums WHERE Alblum_ID BETWEEN ?1 AND ?2");
    std::mt19937_64 random(7);
    for (auto _ : state) {
        const std::size_t at = random() % (keys.size() - kScreenRows);
        const auto t = Clock::now();
        sqlite3_bind_int64(s, 1, keys[at]);
        sqlite3_bind_int64(s, 2, keys[at + kScreenRows - 1]);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int col = 0; col < 10; ++col) {
                benchmark::DoNotOptimize(sqlite3_column_text(s, col));
            }
        }
        sqlite3_reset(s);
        state.SetIterationTime(seconds(t));
    }
}

void BM_ListPeakMemory(benchmark::State& state) {
    listCatalogue(state.range(0), state.range(1));
    long long baseline = 0;
    long long peak = 0;
    for (auto _ : state) {
        if (!runMemoryProbe({"--cw-list-memory", std::to_string(state.range(0)),
                             std::to_string(state.range(1))},
                            baseline, peak)) {
            state.SkipWithError("the memory probe failed");
            return;
        }
    }
    state.counters["baseline_MiB"] = double(baseline) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = double(peak) / (1024.0 * 1024.0);
}

// The probe: the list open, scrolled, filtered, then sorted by Artist, in a fresh process.
int runListMemoryProbe(std::int64_t count, bool gappy) {
    const QString path = listCatalogue(count, gappy);
    const std::int64_t baseline = peakResidentBytes();
    RecordingWindowServices services;
    BrowseWindow list(services, path);
    list.show();
    paint(list.table());
    list.scrollBar()->setValue(list.scrollBar()->maximum() / 2);
    paint(list.table());
    ListQuery q = rareFilter();
    list.model()->setQuery(q);
    waitFor([&] { return !list.model()->isReading(); });
    q.sortColumn = Field::Artist;
    list.model()->setQuery(q);
    waitFor([&] { return !list.model()->isReading(); });
    list.model()->setQuery(byArtist());
    waitFor([&] { return !list.model()->isReading(); });
    list.scrollBar()->setValue(list.scrollBar()->maximum() / 3);
    paint(list.table());
    std::printf("%lld %lld\n", static_cast<long long>(baseline),
                static_cast<long long>(peakResidentBytes()));
    return 0;
}

#define CW_LIST_BENCH(name, reps) BENCHMARK(name)->Apply(sizesAndGaps)->Iterations(reps)

CW_LIST_BENCH(BM_ListOpenFirstScreen, 5);
CW_LIST_BENCH(BM_ListScrollAnywhere, 50);
CW_LIST_BENCH(BM_FloorPageAnywhere, 50);
CW_LIST_BENCH(BM_ListFilterFirstScreen, 5);
CW_LIST_BENCH(BM_ListFilterWholeCount, 5);
CW_LIST_BENCH(BM_FloorFilterCount1, 3);
CW_LIST_BENCH(BM_FloorFilterCountN, 5);
CW_LIST_BENCH(BM_ListSortFirstScreen, 5);
CW_LIST_BENCH(BM_FloorSortTop1, 3);
CW_LIST_BENCH(BM_FloorSortTopN, 5);
CW_LIST_BENCH(BM_ListSortWholeOrder, 3);
CW_LIST_BENCH(BM_FloorSortWhole1, 1);
CW_LIST_BENCH(BM_ListSortedAfterAnEdit, 5);
CW_LIST_BENCH(BM_ListEnterToMainWindow, 20);
BENCHMARK(BM_ListPeakMemory)->Apply(sizesAndGaps)->Iterations(1);

} // namespace
} // namespace cw::bench

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::strcmp(argv[1], "--cw-list-memory") == 0) {
        QApplication app(argc, argv);
        return cw::bench::runListMemoryProbe(std::atoll(argv[2]), std::atoi(argv[3]) != 0);
    }
    cw::bench::quietOffscreenPlatform();
    QApplication app(argc, argv);
    return cw::bench::runInterleaved(argc, argv);
}
