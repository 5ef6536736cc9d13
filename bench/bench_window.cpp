// The real main window offscreen at 10k, 100k and 1M albums: open to the first record shown,
// the moves with the fields updated, a write-back, New + store, Delete, and Find from the
// dialog. Each names its raw SQLite floors (floor/, built into this program too) in its label,
// as bench_record_set does.
#include "bench_data.h"

#include "find/frm_find.h"
#include "main_window/frm_data_ent.h"
#include "main_window/record_binding.h"
#include "services/qt_window_services.h"
#include "store/catalogue_file.h"
#include "store/sqlite_database.h"
#include "support/recording_window_services.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <type_traits>

namespace cw::bench {
namespace {

// A main window opened on a catalogue the way the program opens it, its boxes recorded or, with
// Services = QtWindowServices, built and shown as the program shows them.
template <class Services = RecordingWindowServices> struct OpenWindow {
    explicit OpenWindow(const QString& path)
        : window(std::make_unique<frmDataEnt>(services, path)) {
        window->Form_Load();
        QCoreApplication::processEvents(); // the binding opens after the load handler
        if (window->Data1()->Caption() != QLatin1String("Record: 1")) {
            std::fprintf(stderr, "window did not open %s\n", qPrintable(path));
            std::abort();
        }
    }
    Services services;
    std::unique_ptr<frmDataEnt> window;
};

// Answers every real message box as soon as its own event loop runs, as a quick user would;
// counts the boxes it answered.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++answered_;
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start();
    }
    int answered() const { return answered_; }

private:
    QTimer timer_;
    int answered_ = 0;
};

void Window_OpenFirstRecord(benchmark::State& state) {
    const QString path = cachedCatalogue(state.range(0));
    for (auto _ : state) {
        OpenWindow<> open(path);
        benchmark::DoNotOptimize(open.window->lineField(1)->text().size());
        state.PauseTiming();
        open.window.reset();
        state.ResumeTiming();
    }
    floorLabel(state, "Floor_Open", "Floor_Open_Threads");
}

// First and Last taken in turn, so every move puts other texts in the fields.
enum class Move { Next, Previous, FirstLast };

template <Move move> void Window_Move(benchmark::State& state) {
    OpenWindow<> open(cachedCatalogue(state.range(0)));
    frmDataEnt& w = *open.window;
    if (move == Move::Previous) {
        w.mnuLastRecord_Click();
    }
    if (move == Move::FirstLast) {
        w.mnuLastRecord_Click();
        const QString last = w.lineField(1)->text() + w.lineField(2)->text();
        w.mnuFirstRecord_Click();
        if (w.lineField(1)->text() + w.lineField(2)->text() == last) {
            state.SkipWithError("the first and the last record show the same texts");
            return;
        }
    }
    bool atFirst = true;
    for (auto _ : state) {
        switch (move) {
        case Move::Next:
            w.mnuNextRecord_Click();
            break;
        case Move::Previous:
            w.mnuPrevRecord_Click();
            break;
        case Move::FirstLast:
            if (atFirst) {
                w.mnuLastRecord_Click();
            } else {
                w.mnuFirstRecord_Click();
            }
            atFirst = !atFirst;
            break;
        }
        benchmark::DoNotOptimize(w.lineField(1)->text().size());
    }
    floorLabel(state, "Floor_FetchById");
}

// An edit of the title, written back by the move that leaves the record.
void Window_WriteBack(benchmark::State& state) {
    OpenWindow<> open(workingCopy(state.range(0)));
    frmDataEnt& w = *open.window;
    // Never the text a record already holds, so every move really writes.
    static long edits = 0;
    const std::int64_t syncs = syncCalls();
    for (auto _ : state) {
        state.PauseTiming();
        w.lineField(2)->setText(QStringLiteral("Edited %1").arg(++edits));
        state.ResumeTiming();
        w.mnuNextRecord_Click();
    }
    countSyncs(state, syncs);
    floorLabel(state, "Floor_UpdateRowWal", "Floor_UpdateRowRollback");
}

void Window_NewAndStore(benchmark::State& state) {
    OpenWindow<> open(workingCopy(state.range(0)));
    frmDataEnt& w = *open.window;
    const std::int64_t syncs = syncCalls();
    for (auto _ : state) {
        w.mnuNewRecord_Click();
        state.PauseTiming();
        w.lineField(1)->setText(QStringLiteral("Benchmark artist"));
        state.ResumeTiming();
        w.mnuPrevRecord_Click();
    }
    countSyncs(state, syncs);
    floorLabel(state, "Floor_InsertRowWal", "Floor_InsertRowRollback");
}

void Window_Delete(benchmark::State& state) {
    OpenWindow<> open(workingCopy(state.range(0)));
    frmDataEnt& w = *open.window;
    const std::int64_t syncs = syncCalls();
    for (auto _ : state) {
        open.services.queueAnswer(MessageAnswer::Yes);
        w.mnuDeleteRecord_Click();
    }
    countSyncs(state, syncs);
    floorLabel(state, "Floor_DeleteRowWal", "Floor_DeleteRowRollback");
}

// A miss shows its "not found" box through the program's own window services, so building and
// showing the box is in the figure; a hit lands in the main window.
template <bool hit> void Window_Find(benchmark::State& state) {
    using Services = std::conditional_t<hit, RecordingWindowServices, QtWindowServices>;
    OpenWindow<Services> open(cachedCatalogue(state.range(0)));
    frmDataEnt& w = *open.window;
    w.mnuFindRecord_Click();
    frmFind* find = w.findDialog();
    QString term = QStringLiteral("Nobody by this name");
    if (hit) {
        // The album halfway through, the only one by its artist, in another letter case.
        term = hitArtist();
    }
    find->txtSearch()->setText(term);
    BoxAnswerer answerer;
    std::int64_t runs = 0;
    for (auto _ : state) {
        find->btnFind_Click();
        ++runs;
    }
    bool boxShown = answerer.answered() > 0;
    if constexpr (hit) {
        boxShown = !open.services.boxes().isEmpty();
    } else if (answerer.answered() != runs) {
        state.SkipWithError("not every miss showed its box");
    }
    if (boxShown != !hit) {
        state.SkipWithError(hit ? "the hit found nothing" : "the miss found a record");
    }
    if (hit) {
        floorLabel(state, "Floor_FindHitNocase", "Floor_FindHitNocase_Threads");
    } else {
        floorLabel(state, "Floor_ScanNocase", "Floor_ScanNocase_Threads");
    }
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
    OpenWindow<> open(path);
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
BENCHMARK(Window_Move<Move::FirstLast>)
    ->Name("Window_MoveFirstLast")
    ->Apply(sizes)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Window_MoveOntoLongValues)->Unit(benchmark::kMillisecond);
BENCHMARK(Window_WriteBack)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Window_NewAndStore)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Window_Delete)->Apply(writeSizes)->Unit(benchmark::kMicrosecond);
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
    cw::bench::quietOffscreenPlatform();
    QApplication app(argc, argv);
    // With the floors in this program, interleaved: a window's figure and its floor see the
    // same machine.
    return cw::bench::runInterleaved(argc, argv);
}
