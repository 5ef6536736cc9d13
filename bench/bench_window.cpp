// The real main window offscreen at 10k, 100k and 1M albums: open to the first record shown,
// the moves with the fields updated, a write-back, New + store, Delete, and Find from the
// dialog. Each names its raw SQLite floor (bench_store_floor.cpp) in its label.
#include "bench_data.h"

#include "find/frm_find.h"
#include "main_window/frm_data_ent.h"
#include "main_window/record_binding.h"
#include "store/catalogue_file.h"
#include "store/sqlite_database.h"
#include "support/recording_window_services.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace cw::bench {
namespace {

void floorLabel(benchmark::State& state, const char* floor) {
    state.SetLabel(std::string("floor=") + floor);
}

// A main window opened on a catalogue the way the program opens it.
struct OpenWindow {
    explicit OpenWindow(const QString& path)
        : window(std::make_unique<frmDataEnt>(services, path)) {
        window->Form_Load();
        QCoreApplication::processEvents(); // the binding opens after the load handler
        if (window->Data1()->Caption() != QLatin1String("Record: 1")) {
            std::fprintf(stderr, "window did not open %s\n", qPrintable(path));
            std::abort();
        }
    }
    RecordingWindowServices services;
    std::unique_ptr<frmDataEnt> window;
};

void Window_OpenFirstRecord(benchmark::State& state) {
    const QString path = cachedCatalogue(state.range(0));
    for (auto _ : state) {
        OpenWindow open(path);
        benchmark::DoNotOptimize(open.window->lineField(1)->text().size());
        state.PauseTiming();
        open.window.reset();
        state.ResumeTiming();
    }
    floorLabel(state, "Floor_Open");
}

enum class Move { Next, Previous, First, Last };

template <Move move> void Window_Move(benchmark::State& state) {
    OpenWindow open(cachedCatalogue(state.range(0)));
    frmDataEnt& w = *open.window;
    if (move == Move::Previous) {
        w.mnuLastRecord_Click();
    }
    for (auto _ : state) {
        switch (move) {
        case Move::Next:
            w.mnuNextRecord_Click();
            break;
        case Move::Previous:
            w.mnuPrevRecord_Click();
            break;
        case Move::First:
            w.mnuFirstRecord_Click();
            break;
        case Move::Last:
            w.mnuLastRecord_Click();
            break;
        }
        benchmark::DoNotOptimize(w.lineField(1)->text().size());
    }
    floorLabel(state, "Floor_FetchById");
}

// An edit of the title, written back by the move that leaves the record.
void Window_WriteBack(benchmark::State& state) {
    OpenWindow open(workingCopy(state.range(0)));
    frmDataEnt& w = *open.window;
    // Never the text a record already holds, so every move really writes.
    static long edits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.lineField(2)->setText(QStringLiteral("Edited %1").arg(++edits));
        state.ResumeTiming();
        w.mnuNextRecord_Click();
    }
    floorLabel(state, "Floor_UpdateRow");
}

void Window_NewAndStore(benchmark::State& state) {
    OpenWindow open(workingCopy(state.range(0)));
    frmDataEnt& w = *open.window;
    for (auto _ : state) {
        w.mnuNewRecord_Click();
        state.PauseTiming();
        w.lineField(1)->setText(QStringLiteral("Benchmark artist"));
        state.ResumeTiming();
        w.mnuPrevRecord_Click();
    }
    floorLabel(state, "Floor_InsertRow");
}

void Window_Delete(benchmark::State& state) {
    OpenWindow open(workingCopy(state.range(0)));
    frmDataEnt& w = *open.window;
    for (auto _ : state) {
        open.services.queueAnswer(MessageAnswer::Yes);
        w.mnuDeleteRecord_Click();
    }
    floorLabel(state, "Floor_DeleteRow");
}

template <bool hit> void Window_Find(benchmark::State& state) {
    OpenWindow open(cachedCatalogue(state.range(0)));
    frmDataEnt& w = *open.window;
    w.mnuFindRecord_Click();
    frmFind* find = w.findDialog();
    QString term = QStringLiteral("Nobody by this name");
    if (hit) {
        // The artist of the middle record, in another letter case.
        const Database db =
            Database::open(cachedCatalogue(state.range(0)), Database::Mode::ReadOnly);
        Statement s = db.prepare("SELECT Artist FROM Alblums WHERE Alblum_ID = ?1");
        s.bind(1, std::int64_t(state.range(0) / 2));
        term = s.step() ? s.columnText(0).toUpper() : term;
    }
    find->txtSearch()->setText(term);
    for (auto _ : state) {
        find->btnFind_Click();
    }
    if (open.services.boxes().isEmpty() != hit) {
        state.SkipWithError(hit ? "the hit found nothing" : "the miss found a record");
    }
    floorLabel(state, hit ? "Floor_FindHitNocase" : "Floor_ScanNocase");
}

// Onto a record whose Notes, Artist and Title hold 1 MB each (another tool's doing) and back:
// two moves, one of them showing the long values cut.
void Window_MoveOntoLongValues(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
    createCatalogueFile(path);
    {
        Database db = Database::open(path, Database::Mode::ReadWrite);
        db.exec("PRAGMA ignore_check_constraints = ON;"
                "INSERT INTO Alblums (Artist, Title) VALUES ('Short', 'Values');"
                "INSERT INTO Alblums (Artist, Title, Notes) VALUES ("
                "replace(hex(zeroblob(1048576)), '00', 'a'),"
                "replace(hex(zeroblob(1048576)), '00', 't'),"
                "replace(hex(zeroblob(1048576)), '00', 'long notes ' || char(10)))");
    }
    OpenWindow open(path);
    frmDataEnt& w = *open.window;
    for (auto _ : state) {
        w.mnuNextRecord_Click();
        w.mnuPrevRecord_Click();
    }
    if (!open.services.boxes().isEmpty()) {
        state.SkipWithError("a move said something");
    }
    floorLabel(state, "Floor_FetchById");
}

BENCHMARK(Window_OpenFirstRecord)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Window_Move<Move::Next>)
    ->Name("Window_MoveNext")
    ->Apply(sizes)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Window_Move<Move::Previous>)
    ->Name("Window_MovePrevious")
    ->Apply(sizes)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Window_Move<Move::First>)
    ->Name("Window_MoveFirst")
    ->Apply(sizes)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Window_Move<Move::Last>)
    ->Name("Window_MoveLast")
    ->Apply(sizes)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Window_MoveOntoLongValues)->Unit(benchmark::kMillisecond);
BENCHMARK(Window_WriteBack)->Apply(sizes)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(Window_NewAndStore)->Apply(sizes)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(Window_Delete)->Apply(sizes)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(Window_Find<false>)
    ->Name("Window_FindMiss")
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(Window_Find<true>)
    ->Name("Window_FindHit")
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
} // namespace cw::bench

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
