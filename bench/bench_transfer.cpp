// CSV export and import against their raw SQLite floors, and the peak memory of the program's
// own command line doing either (cratewise --export, --import). Import: a file of N generated
// albums (another seed, so some are already there and most are new) into a copy of the catalogue of
// N.
#include "bench_data.h"
#include "catalogue_generator.h"

#include "store/catalogue_file.h"
#include "store/general_collation.h"
#include "transfer/csv_export.h"
#include "transfer/csv_import.h"
#include "transfer/csv_writer.h"

#include <chrono>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cw::bench {
namespace {

// Puts the file in the folder of the cached catalogues, so what is built there can be found again
// by a later run or by the probe's child process.
QString dataFile(const QString& name) {
    return QFileInfo(cachedCatalogue(kSizes[0])).absolutePath() + QLatin1Char('/') + name;
}

// The albums of the file to import: generated with another seed, kept for the floor.
QString importSource(std::int64_t count) {
    const QString source =
        dataFile(QStringLiteral("import-source-g%1-%2.cwf").arg(kGeneratorVersion).arg(count));
    if (!QFileInfo::exists(source)) {
        QFile::remove(source + QStringLiteral(".partial"));
        generateCatalogue(source + QStringLiteral(".partial"), count, 2026);
        QFile::rename(source + QStringLiteral(".partial"), source);
    }
    return source;
}

// The file to import: the export of a catalogue of count albums made with another seed.
QString importFile(std::int64_t count) {
    const QString csv =
        dataFile(QStringLiteral("import-g%1-%2.csv").arg(kGeneratorVersion).arg(count));
    if (QFileInfo::exists(csv)) {
        return csv;
    }
    const QString source = importSource(count);
    {
        Database db = openCatalogue(source);
        exportCsvFile(db, csv + QStringLiteral(".partial"));
    }
    QFile::rename(csv + QStringLiteral(".partial"), csv);
    return csv;
}

// The same albums as importFile's, written as the online record database's collection export
// writes them: its thirteen columns, a catalogue number and release id of its own, formats
// and full release dates, the date added with its time, a number after some artists and
// labels, padded titles, and the row one field short where Collection Notes is empty.
QString onlineImportFile(std::int64_t count) {
    const QString csv = dataFile(QStringLiteral("import-online-%1.csv").arg(count));
    if (QFileInfo::exists(csv)) {
        return csv;
    }
    Database db = openCatalogue(importSource(count));
    Statement rows = db.prepare("SELECT Artist, Title, Label, MediaType, YearRecorded, "
                                "DatePurchased, Notes FROM Alblums ORDER BY Alblum_ID");
    QFile out(csv + QStringLiteral(".partial"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write the online file\n");
        std::exit(1);
    }
    QByteArray buffer = "Catalog#,Artist,Title,Label,Format,Rating,Released,release_id,"
                        "CollectionFolder,Date Added,Collection Media Condition,"
                        "Collection Sleeve Condition,Collection Notes\n";
    std::int64_t n = 0;
    while (rows.step()) {
        ++n;
        const QByteArray media = rows.columnUtf8(3).toByteArray();
        const QByteArray format = media == "Vinyl"          ? "\"LP, Album\""
                                  : media == "Compact Disc" ? "\"CD, Album, Reissue\""
                                  : media == "Cassette"     ? "Cass"
                                                            : "\"Box Set, 2xLP\"";
        QByteArray artist = rows.columnUtf8(0).toByteArray();
        QByteArray label = rows.columnUtf8(2).toByteArray();
        if (n % 7 == 0 && !artist.isEmpty() && artist.size() < 36) {
            artist += " (2)";
        }
        if (n % 5 == 0 && !label.isEmpty() && label.size() < 36) {
            label += " (3)";
        }
        QByteArray title = rows.columnUtf8(1).toByteArray();
        if (n % 11 == 0 && title.size() < 40) {
            title += ' ';
        }
        const QByteArray year = rows.columnUtf8(4).toByteArray();
        const QByteArray date = rows.columnUtf8(5).toByteArray();
        appendCsvField(buffer, "CAT-" + QByteArray::number(n), true);
        appendCsvField(buffer, artist, false);
        appendCsvField(buffer, title, false);
        appendCsvField(buffer, label, false);
        buffer += ',' + format + ',' + QByteArray::number(n % 6) + ',';
        buffer += year.isEmpty() ? QByteArray("0") : year + "-05-00";
        buffer += ',' + QByteArray::number(1000000 + n) + ",Uncategorized,";
        buffer += date.isEmpty() ? QByteArray() : date + " 10:22:33";
        buffer += ",Near Mint (NM or M-),Very Good Plus (VG+)";
        const QByteArrayView notes = rows.columnUtf8(6);
        if (!notes.isEmpty()) {
            appendCsvField(buffer, notes, false);
        }
        buffer += '\n';
        if (buffer.size() > (1 << 20)) {
            out.write(buffer);
            buffer.clear();
        }
    }
    out.write(buffer);
    out.close();
    QFile::rename(csv + QStringLiteral(".partial"), csv);
    return csv;
}

// A fresh copy of the catalogue of count for one import, so every run imports the same work.
QString freshCopy(std::int64_t count) {
    const QString copy = dataFile(QStringLiteral("import-target-%1.cwf").arg(count));
    // QFile::copy does not overwrite, so the old target has to go first. Its journal goes too:
    // SQLite could take a leftover one for the new file's and roll old pages back into it.
    QFile::remove(copy);
    QFile::remove(copy + QStringLiteral("-journal"));
    if (!QFile::copy(cachedCatalogue(count), copy)) {
        std::fprintf(stderr, "cannot copy the catalogue\n");
        std::exit(1);
    }
    return copy;
}

void Export(benchmark::State& state) {
    const QString path = cachedCatalogue(state.range(0));
    const QString target = dataFile(QStringLiteral("export-%1.csv").arg(state.range(0)));
    for (auto _ : state) {
        // Opening and closing the catalogue are timed along with the export, as they are in
        // Floor_Export.
        Database db = openCatalogue(path);
        benchmark::DoNotOptimize(exportCsvFile(db, target).albums);
    }
    // Read after the loop and before the removal, while the last export is still there. The unit
    // is a million bytes, so 2500000 bytes show as 2.5.
    state.counters["MB"] = double(QFileInfo(target).size()) / 1e6;
    QFile::remove(target);
    state.SetLabel("floor=Floor_Export");
}

// Every column of every row in stored order, joined by commas and written with one fsync:
// no quoting, no checks.
void Floor_Export(benchmark::State& state) {
    const QString path = cachedCatalogue(state.range(0));
    const QByteArray target =
        QFile::encodeName(dataFile(QStringLiteral("floor-%1.csv").arg(state.range(0))));
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT Artist, Title, Label, MusicType, MediaType, Value, "
                           "YearRecorded, DatePurchased, Notes FROM Alblums ORDER BY Alblum_ID",
                           -1, &s, nullptr);
        // O_TRUNC empties the file of the iteration before, so each one writes the whole output
        // from the start.
        const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string buffer;
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < 9; ++c) {
                // A NULL column gives a null pointer and adds nothing but its separator, so A,
                // NULL, L begins the line as "A,,L". The ninth column, c == 8, ends the line
                // instead of adding a comma.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                if (text) {
                    buffer.append(text, size_t(sqlite3_column_bytes(s, c)));
                }
                buffer.push_back(c == 8 ? '\n' : ',');
            }
            // Checked once a row, so a write starts and ends on whole rows. The buffer passes
            // 1048576 bytes by at most one row before it is written, which keeps memory flat for
            // any catalogue size.
            if (buffer.size() > (1 << 20)) {
                benchmark::DoNotOptimize(::write(fd, buffer.data(), buffer.size()));
                buffer.clear();
            }
        }
        // Writes what is left since the last full buffer; without it the final rows would be lost.
        // It has to come before the fsync to be covered by it.
        benchmark::DoNotOptimize(::write(fd, buffer.data(), buffer.size()));
        ::fsync(fd);
        ::close(fd);
        sqlite3_finalize(s);
        sqlite3_close_v2(db);
    }
    ::unlink(target.constData());
}

void Import(benchmark::State& state) {
    // Built before the loop, so generating and exporting the source albums on a first run is not
    // timed.
    const QString csv = importFile(state.range(0));
    ImportSummary summary;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshCopy(state.range(0));
        state.ResumeTiming();
        // Declared inside the loop body, so the catalogue is closed, on the clock, before the next
        // iteration deletes and replaces its file.
        Database db = openCatalogue(target);
        ImportOptions options;
        options.store = true;
        summary = importCsvFile(db, csv, options);
    }
    // The summary is overwritten by each run, so these counts are those of the last import, not a
    // sum. Every run starts from the same copy.
    state.counters["added"] = double(summary.accepted);
    state.counters["duplicates"] = double(summary.duplicates);
    state.counters["refused"] = double(summary.refused);
    state.SetLabel("floor=Floor_Import");
}

// The same albums in the online collection layout and in our own, each into a fresh copy of
// the catalogue of N, one after the other in every repetition so both meet the same machine
// state. Counters: each one's seconds and the online layout's time over ours.
void ImportOnlineAgainstOurs(benchmark::State& state) {
    const QString ours = importFile(state.range(0));
    const QString online = onlineImportFile(state.range(0));
    double oursSeconds = 0, onlineSeconds = 0;
    ImportSummary fromOnline, fromOurs;
    for (auto _ : state) {
        for (const QString& csv : {ours, online}) {
            const QString target = freshCopy(state.range(0));
            const auto start = std::chrono::steady_clock::now();
            {
                Database db = openCatalogue(target);
                ImportOptions options;
                options.store = true;
                const ImportSummary s = importCsvFile(db, csv, options);
                (csv == online ? fromOnline : fromOurs) = s;
            }
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            (csv == ours ? oursSeconds : onlineSeconds) = seconds;
        }
        state.SetIterationTime(oursSeconds + onlineSeconds);
    }
    state.counters["ours_s"] = oursSeconds;
    state.counters["online_s"] = onlineSeconds;
    state.counters["ratio"] = onlineSeconds / oursSeconds;
    state.counters["online_added"] = double(fromOnline.accepted);
    state.counters["online_refused"] = double(fromOnline.refusedInAll());
    state.counters["ours_added"] = double(fromOurs.accepted);
}

// The SQLite part of the same import: one pass over the catalogue's Artist, Title and Label,
// and every row of the file inserted (duplicates too) with one prepared statement in one
// transaction, the values already in memory (read beforehand, not timed).
void Floor_Import(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    std::vector<std::array<std::string, 9>> rows;
    {
        Database source = openCatalogue(importSource(count));
        Statement s =
            source.prepare("SELECT Artist, Title, Label, MediaType, MusicType, Value, "
                           "YearRecorded, DatePurchased, Notes FROM Alblums ORDER BY Alblum_ID");
        while (s.step()) {
            std::array<std::string, 9> r;
            for (int c = 0; c < 9; ++c) {
                const QByteArrayView v = s.columnUtf8(c);
                // A null data pointer is replaced by an empty text, as std::string must not be
                // given one. NULL and empty values thus become the same here, and both are stored
                // as NULL by the insert below.
                r[size_t(c)].assign(v.data() ? v.data() : "", size_t(v.size()));
            }
            rows.push_back(std::move(r));
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshCopy(count);
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open_v2(target.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous = FULL; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* scan = nullptr;
        sqlite3_prepare_v2(db, "SELECT Artist, Title, Label FROM Alblums", -1, &scan, nullptr);
        std::size_t bytes = 0;
        while (sqlite3_step(scan) == SQLITE_ROW) {
            for (int c = 0; c < 3; ++c) {
                benchmark::DoNotOptimize(sqlite3_column_text(scan, c));
                bytes += size_t(sqlite3_column_bytes(scan, c));
            }
        }
        benchmark::DoNotOptimize(bytes);
        sqlite3_finalize(scan);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO Alblums (Artist, Title, Label, MediaType, MusicType, "
                           "Value, YearRecorded, DatePurchased, Notes) VALUES (?1, ?2, ?3, ?4, "
                           "?5, ?6, ?7, ?8, ?9)",
                           -1, &insert, nullptr);
        for (const auto& r : rows) {
            for (int c = 0; c < 9; ++c) {
                // An unbound parameter is stored as NULL. This relies on sqlite3_clear_bindings at
                // the end of each row, since a reset alone keeps the last row's values.
                if (r[size_t(c)].empty()) {
                    continue;
                }
                // Index 6 is YearRecorded, bound as an integer to parameter 7: "1987" goes in as
                // 1987. Parameters count from 1, so the other columns bind to c + 1.
                if (c == 6) {
                    sqlite3_bind_int64(insert, 7, std::atoll(r[6].c_str()));
                } else {
                    // No copy is made of the text, which holds because rows outlives the statement
                    // and is not changed while it runs.
                    sqlite3_bind_text(insert, c + 1, r[size_t(c)].data(), int(r[size_t(c)].size()),
                                      SQLITE_STATIC);
                }
            }
            if (sqlite3_step(insert) != SQLITE_DONE) {
                state.SkipWithError(sqlite3_errmsg(db));
                break;
            }
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
        }
        sqlite3_finalize(insert);
        // The inserts become durable here, so the commit and its sync belong to the timed part.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
}

// The program itself, as a user runs it: `cratewise --import FILE` or `--export FILE` in a
// folder holding a copy of the catalogue. A child's peak as wait4 gives it (ru_maxrss) starts
// from the size of the process it was forked from, which for this benchmark is a hundred MB of
// generated data; so the program is started by a small launcher, forked from this one before
// anything was allocated, which sends the peak back.
struct Launcher {
    int requests = -1; // to the launcher: a length, then the folder and the arguments, NUL-ended
    int replies = -1;  // from it: the peak in KiB, or -1 when the program did not end well
};

Launcher& launcher() {
    static Launcher l;
    return l;
}

long runOne(const std::vector<std::string>& words) {
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "cratewise").string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::size_t i = 1; i < words.size(); ++i) {
        argv.push_back(const_cast<char*>(words[i].c_str()));
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        if (chdir(words.front().c_str()) != 0) {
            _exit(126);
        }
        // The command line needs no display; none is given, as on a server.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return usage.ru_maxrss;
}

bool readAll(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

void startLauncher() {
    int requests[2], replies[2];
    if (pipe(requests) != 0 || pipe(replies) != 0) {
        return;
    }
    if (fork() == 0) {
        ::close(requests[1]);
        ::close(replies[0]);
        std::uint32_t size = 0;
        while (readAll(requests[0], &size, sizeof size)) {
            std::string payload(size, '\0');
            if (!readAll(requests[0], payload.data(), size)) {
                break;
            }
            std::vector<std::string> words;
            for (std::size_t at = 0; at < payload.size();) {
                const std::size_t end = payload.find('\0', at);
                words.push_back(payload.substr(at, end - at));
                at = end + 1;
            }
            const long peak = words.empty() ? -1 : runOne(words);
            if (::write(replies[1], &peak, sizeof peak) != ssize_t(sizeof peak)) {
                break;
            }
        }
        _exit(0);
    }
    ::close(requests[0]);
    ::close(replies[1]);
    launcher() = {requests[1], replies[0]};
}

// The peak in KiB of `cratewise arguments...` run in folder, or -1.
long programPeakKib(const std::vector<std::string>& arguments, const QString& folder) {
    std::string payload = QFile::encodeName(folder).toStdString() + '\0';
    for (const std::string& a : arguments) {
        payload += a + '\0';
    }
    const auto size = std::uint32_t(payload.size());
    long peak = -1;
    if (launcher().requests < 0 ||
        ::write(launcher().requests, &size, sizeof size) != ssize_t(sizeof size) ||
        ::write(launcher().requests, payload.data(), size) != ssize_t(size) ||
        !readAll(launcher().replies, &peak, sizeof peak)) {
        return -1;
    }
    return peak;
}

void PeakMemory(benchmark::State& state, const char* what) {
    const std::int64_t count = state.range(0);
    const bool import = std::strcmp(what, "import") == 0;
    const QString csv =
        import ? importFile(count) : dataFile(QStringLiteral("peak-export-%1.csv").arg(count));
    const QString folder =
        dataFile(QStringLiteral("peak-%1-%2").arg(QLatin1String(what)).arg(count));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString catalogue = QDir(folder).filePath(QString::fromLatin1(kCatalogueFileName));
    long baseline = -1;
    long peak = -1;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy each time: an import adds to it, and every run must do the same work.
        removeCatalogue(catalogue);
        if (!QFile::copy(cachedCatalogue(count), catalogue)) {
            state.SkipWithError("cannot copy the catalogue");
            return;
        }
        if (!import) {
            QFile::remove(csv);
        }
        baseline = programPeakKib({"--version"}, folder);
        state.ResumeTiming();
        peak = programPeakKib({import ? "--import" : "--export", csv.toStdString()}, folder);
        if (peak < 0) {
            state.SkipWithError("the program failed");
            break;
        }
    }
    state.counters["baseline_MiB"] = double(baseline) / 1024.0;
    state.counters["peak_MiB"] = double(peak) / 1024.0;
    if (!import) {
        QFile::remove(csv);
    }
    QDir(folder).removeRecursively();
}

void PeakMemoryExport(benchmark::State& state) {
    PeakMemory(state, "export");
}

void PeakMemoryImport(benchmark::State& state) {
    PeakMemory(state, "import");
}

// Imports take seconds each at 1M: three repetitions.
void importSizes(benchmark::internal::Benchmark* b) {
    for (const std::int64_t n : kSizes) {
        b->Arg(n);
    }
    // One import per repetition, and only the aggregates over the three are printed. Import and
    // Floor_Import share this, so their figures are formed alike.
    b->Repetitions(3)->Iterations(1)->ReportAggregatesOnly(true);
}

// A fresh run of the program each, five of them: the figure is the median of five peaks.
void probeSizes(benchmark::internal::Benchmark* b) {
    for (const std::int64_t n : kSizes) {
        b->Arg(n);
    }
    b->Repetitions(5)->Iterations(1)->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(Export)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Floor_Export)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Import)->Apply(importSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Floor_Import)->Apply(importSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImportOnlineAgainstOurs)
    ->Apply(importSizes)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(PeakMemoryExport)->Apply(probeSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(PeakMemoryImport)->Apply(probeSizes)->Unit(benchmark::kMillisecond);

} // namespace cw::bench

int main(int argc, char** argv) {
    // First, while this process is small.
    cw::bench::startLauncher();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
