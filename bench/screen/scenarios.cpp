/*
 * Measures start-up, cold start-up, a whole session and write-backs by running the program in a
 * folder of its own. A scenario prepares the folder, starts a ProgramRun there, works it through a
 * CratewiseScreen and adds the times and peaks to the shared Results. A run that fails while being
 * measured becomes a note and the scenario carries on where it can, while a folder that cannot be
 * prepared throws. startup() leaves the list of mapped files in mappedFiles_ for coldStartup(),
 * which makes a run of its own to get it when there is none yet.
 */
#include "scenarios.h"

#include "bench_data.h"
#include "catalogue_facts.h"
#include "cratewise_screen.h"
#include "file_cache.h"
#include "program_run.h"
#include "session_peaks.h"
#include "store/catalogue_schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace cw::bench::screen {
namespace {

using namespace std::chrono_literals;

// The longest wait for the first record in a start-up here, cold ones included.
constexpr auto kStartTimeout = 60s;

// Where the sessions' folders go: CW_BENCH_WORK, else beside the build's bin folder. Never the
// catalogues' folder, which another build's driver may be using at the same time.
QString sessionsFolder() {
    // A variable that is set but empty counts as not set, so the default folder is used then too.
    const QString given = qEnvironmentVariable("CW_BENCH_WORK");
    return given.isEmpty() ? QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                             QStringLiteral("/../screen-sessions"))
                           : given;
}

// fsync and fdatasync calls in an strace -c summary.
long long syncsIn(const std::string& summary) {
    // A summary that cannot be opened gives no lines and so a count of 0.
    std::ifstream in(summary);
    std::string line;
    long long calls = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        // The columns are % time, seconds, usecs/call, calls, errors and the call's name, with
        // errors left blank when there were none. A row therefore has five or six words: in "60.00
        // 0.001200 12 100 fsync" w[3] is the 100 calls and the name is the last word either way.
        // The heading, the dashes and the total end in other words and are passed over.
        if (w.size() >= 5 && (w.back() == "fsync" || w.back() == "fdatasync")) {
            calls += std::atoll(w[3].c_str());
        }
    }
    return calls;
}

} // namespace

// Options, client and results are kept as references and must outlive this object; the display's
// name is copied.
Scenarios::Scenarios(const Options& options, XClient& x, const std::string& display,
                     Results& results)
    : options_(options), x_(x), display_(display), results_(results) {}

std::string Scenarios::catalogueIn(const std::string& folder) const {
    return QDir(QString::fromStdString(folder))
        .filePath(QString::fromLatin1(kCatalogueFileName))
        .toStdString();
}

// The name joins purpose, kind and size, so scenarios of different purposes or sizes never share a
// folder. Throws when the copy cannot be made or synced, before any program has started.
std::string Scenarios::prepareFolder(long long size, const std::string& purpose) const {
    const QString folder = QDir(sessionsFolder())
                               .filePath(QStringLiteral("screen-%1-%2-%3")
                                             .arg(QString::fromStdString(purpose),
                                                  QLatin1String(kindName(benchKind())))
                                             .arg(size));
    // Whatever an earlier run left goes first, its log and settings included. The copy below needs
    // this too, as QFile::copy does not overwrite a file that exists.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (size > 0) {
        // A copy: the program may change the file it opens (its journal mode, the edits).
        const QString source = cachedCatalogue(size);
        const std::string copy = catalogueIn(folder.toStdString());
        if (!QFile::copy(source, QString::fromStdString(copy))) {
            throw std::runtime_error("cannot copy " + source.toStdString());
        }
        // On the disk before the program starts, as a user's catalogue is: otherwise the system
        // writes the copy (1.2 GB at 10M) back while the program is being measured.
        const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
        // A read-only descriptor is enough: fsync writes back the file's dirty pages whoever wrote
        // them.
        if (fd < 0 || ::fsync(fd) != 0) {
            throw std::runtime_error("cannot sync " + copy);
        }
        ::close(fd);
    }
    return folder.toStdString();
}

// The program and the floor run one after the other on the same copy, which goes when this returns
// or throws.
void Scenarios::startup(long long size) {
    const std::string folder = prepareFolder(size, "startup");
    const CatalogueCopy copy(catalogueIn(folder));
    startupRuns(size, folder, false);
    if (!options_.floorProgram.empty()) {
        startupRuns(size, folder, true);
    }
}

void Scenarios::startupRuns(long long size, const std::string& folder, bool floor) {
    std::vector<RecordText> firstTexts, lastText;
    if (size > 0) {
        const CatalogueFacts facts(QString::fromStdString(catalogueIn(folder)));
        // The twelve must match the LIMIT in screen_floor, which holds just the first twelve
        // records and the last: beyond them its F2 stays where it is, and a move expected to show
        // other texts would not.
        firstTexts = facts.first(12);
        lastText = facts.last(1);
    }
    // Each figure names the floor's in its label; the floor's own are Screen_Floor*.
    const std::string prefix = floor ? "Screen_Floor" : "Screen_";
    // floorName is the floor's figure to compare with, null when there is none. The names may
    // differ: Screen_StartupBeyondSplash gets the label floor=Screen_FloorFirstRecord, as the
    // floor has no splash window to subtract.
    auto add = [&](const std::string& name, double ms, const char* floorName) {
        results_.add(prefix + name, size, ms);
        if (!floor && floorName && !options_.floorProgram.empty()) {
            results_.label(prefix + name, size, std::string("floor=Screen_Floor") + floorName);
        }
    };
    for (int rep = 0; rep < options_.repetitions; ++rep) {
        if (size == 0) {
            // Each run starts as a new user's would: the catalogue is created.
            removeCatalogue(QString::fromStdString(catalogueIn(folder)));
        }
        x_.forgetClosed();
        ProgramRun run(floor ? options_.floorProgram : options_.program, folder, display_);
        CratewiseScreen screen(x_, run);
        StartupTimes t;
        // The floor has no captions: on an empty catalogue it shows texts of its own.
        if (!screen.waitForFirstRecord(size == 0 && !floor, t, kStartTimeout)) {
            results_.note(prefix + "start-up at " + std::to_string(size) + ": " + screen.error());
            // Leaving the loop's body destroys run, which ends a program that is still running
            // before the next one starts.
            continue;
        }
        if (floor) {
            add("FirstRecord", t.firstRecord, nullptr);
        } else {
            add("StartupBeyondSplash", t.beyondSplash(), "FirstRecord");
            add("ExecToSplash", t.splashMapped, nullptr);
            add("SplashShown", t.splashShown(), nullptr);
            add("SplashToFirstRecord", t.firstRecord - t.splashUnmapped, nullptr);
        }
        if (size > 0) {
            if (!floor) {
                add("ReadBack", screen.readBackMs(100), nullptr);
            }
            // Next and Previous over the first records, then Last and First in turn: only
            // moves that show other texts are timed.
            for (std::size_t i = 1; i < firstTexts.size(); ++i) {
                // The second argument says whether the neighbours' texts differ. Two records that
                // look alike give the screen nothing to wait for, yet the key must still be sent
                // so that the program stays in step with firstTexts.
                const double ms = screen.move(keys::F2, firstTexts[i] != firstTexts[i - 1]);
                if (ms > 0) {
                    add("MoveNext", ms, "MoveNext");
                }
            }
            // The moves above ended on the last of firstTexts, so these walk back the same way:
            // with twelve records, eleven moves forward and eleven back, ending on the first.
            for (std::size_t i = firstTexts.size() - 1; i > 0; --i) {
                const double ms = screen.move(keys::F3, firstTexts[i] != firstTexts[i - 1]);
                if (ms > 0) {
                    add("MovePrevious", ms, "MovePrevious");
                }
            }
            const bool differ = firstTexts.front() != lastText.front();
            // Each pass starts and ends on the first record, so both keys cross the whole
            // catalogue each time.
            for (int i = 0; i < 5; ++i) {
                if (const double ms = screen.move(keys::F6, differ); ms > 0) {
                    add("MoveLast", ms, "MoveLast");
                }
                if (const double ms = screen.move(keys::F5, differ); ms > 0) {
                    add("MoveFirst", ms, "MoveFirst");
                }
            }
            if (!differ) {
                results_.note("the first and last record show alike; Last/First not timed");
            }
        }
        // Read before the close box, as /proc has nothing to tell once the program is gone. If the
        // first start-up failed, the list stays empty and filesForColdStart() makes its own run.
        if (rep == 0 && !floor) {
            mappedFiles_ = run.mappedFiles();
        }
        screen.close();
        if (!run.waitForExit(30s, x_)) {
            results_.note(prefix + ": the program did not end after its close box at " +
                          std::to_string(size));
        }
        // Samples taken before the error stay in the results; the note tells that the run was cut
        // short.
        if (!screen.error().empty()) {
            results_.note(prefix + " at " + std::to_string(size) + ": " + screen.error());
        }
    }
}

// The list of mapped files is learnt once and then used for every size. It may come from a run in
// another folder, so this folder's catalogue is added each time, and the program's own file with
// it.
std::vector<std::string> Scenarios::filesForColdStart(long long size, const std::string& folder) {
    if (mappedFiles_.empty()) {
        // One warm run to learn what the program maps.
        x_.forgetClosed();
        ProgramRun run(options_.program, folder, display_);
        CratewiseScreen screen(x_, run);
        StartupTimes t;
        screen.waitForFirstRecord(size == 0, t, kStartTimeout);
        mappedFiles_ = run.mappedFiles();
        screen.close();
        run.waitForExit(30s, x_);
    }
    std::vector<std::string> files = mappedFiles_;
    files.push_back(catalogueIn(folder));
    files.push_back(options_.program);
    return files;
}

void Scenarios::coldStartup(long long size) {
    const std::string folder = prepareFolder(size, "cold");
    const CatalogueCopy copy(catalogueIn(folder));
    const std::vector<std::string> files = filesForColdStart(size, folder);
    // Each cold start is followed by a warm one, so the two see the same moment of the
    // machine; three times the usual repetitions, as a cold start varies more.
    auto startOnce = [&](bool cold) {
        const std::string prefix = cold ? "Screen_Cold" : "Screen_Warm";
        Residency left;
        std::string method;
        if (cold) {
            // Evicting and then counting what is still cached must both come before the start,
            // which reads the files back into memory.
            method = evict(files, options_.dropAllCaches);
            left = residency(files);
        }
        x_.forgetClosed();
        ProgramRun run(options_.program, folder, display_);
        CratewiseScreen screen(x_, run);
        StartupTimes t;
        if (screen.waitForFirstRecord(size == 0, t, kStartTimeout)) {
            results_.add(prefix + "StartupBeyondSplash", size, t.beyondSplash());
            results_.add(prefix + "ExecToSplash", size, t.splashMapped);
            results_.add(prefix + "SplashToFirstRecord", size, t.firstRecord - t.splashUnmapped);
            if (cold) {
                // A counter keeps its last value, so this is the share left before the latest cold
                // start that succeeded, not a median.
                results_.counter(prefix + "StartupBeyondSplash", size, "still_cached_pct",
                                 100.0 * left.share());
                results_.counter(prefix + "StartupBeyondSplash", size, "files",
                                 double(files.size()));
                results_.label(prefix + "StartupBeyondSplash", size, "evicted_by=" + method);
            }
        } else {
            results_.note((cold ? "cold" : "warm") + std::string(" start-up at ") +
                          std::to_string(size) + ": " + screen.error());
        }
        screen.close();
        run.waitForExit(30s, x_);
    };
    // With the default of 5 repetitions this makes 15 cold and 15 warm starts, in pairs.
    for (int rep = 0; rep < 3 * options_.repetitions; ++rep) {
        startOnce(true);
        startOnce(false);
    }
}

void Scenarios::session(long long size) {
    const std::string folder = prepareFolder(size, "session");
    const CatalogueCopy copy(catalogueIn(folder));
    // Every figure of a session is a median over sessions, the peak's highest among them its
    // range's top.
    for (int rep = 0; rep < options_.repetitions; ++rep) {
        // The session before has created a catalogue here, so it goes, and each one starts from
        // none. At other sizes all sessions share one copy.
        if (size == 0) {
            removeCatalogue(QString::fromStdString(catalogueIn(folder)));
        }
        sessionOnce(size, folder);
    }
}

void Scenarios::sessionOnce(long long size, const std::string& folder) {
    x_.forgetClosed();
    ProgramRun run(options_.program, folder, display_);
    CratewiseScreen screen(x_, run);
    const std::string figure = "Screen_SessionPeak";
    SessionPeaks peaks(results_, run, figure, size);
    auto stage = [&](const char* name) {
        peaks.stage(name);
    };
    StartupTimes t;
    // A session that never shows its first record adds no peak; run's destructor ends the program.
    if (!screen.waitForFirstRecord(size == 0, t, kStartTimeout)) {
        results_.note("session at " + std::to_string(size) + ": " + screen.error());
        return;
    }
    stage("first_record");
    if (size > 0) {
        const CatalogueFacts facts(QString::fromStdString(catalogueIn(folder)));
        const RecordText first = facts.first(1).front();
        // One move fewer than there are records, at most 10,000. With 1,000 records that is 999
        // moves, and tail holds 1,000 texts, the last record first, so tail[k] is what the k-th
        // Previous should show.
        const int moves = int(std::min<long long>(10'000, facts.count() - 1));
        const std::vector<RecordText> tail = facts.last(moves + 1);
        if (const double ms = screen.move(keys::F6, tail.front() != first); ms > 0) {
            results_.add("Screen_SessionLast", size, ms);
        }
        stage("last");
        std::vector<double> timed;
        for (int k = 1; k <= moves; ++k) {
            const double ms =
                screen.move(keys::F3, tail[std::size_t(k)] != tail[std::size_t(k - 1)]);
            if (ms > 0) {
                results_.add("Screen_SessionMove", size, ms);
                timed.push_back(ms);
            } else if (ms < 0) {
                // Below zero the move failed and the program's place is no longer known, so the
                // rest are dropped. Zero is a move with nothing to time, and the loop goes on.
                break;
            }
        }
        // Both come from this session's moves alone and each session overwrites them, while the
        // samples of Screen_SessionMove gather over all sessions.
        results_.counter("Screen_SessionMove", size, "p99_ms", percentile(timed, 99));
        results_.counter("Screen_SessionMove", size, "max_ms", percentile(timed, 100));
        stage("moves");
        // Three misses: the first reads the whole file, which may not all be in the cache
        // yet; it is kept as a counter beside the median.
        for (int miss = 0; miss < 3; ++miss) {
            const double ms = screen.findMiss(facts.missTerm());
            if (ms <= 0) {
                break;
            }
            results_.add("Screen_FindMiss", size, ms);
            if (miss == 0) {
                results_.counter("Screen_FindMiss", size, "first_ms", ms);
            }
        }
        // The term is taken from the record where the moves were to end. An empty one skips the
        // search, and -1 keeps it out of the results.
        const std::string term = facts.hitTerm(tail.back());
        if (const double hit = term.empty() ? -1 : screen.findHit(term); hit > 0) {
            results_.add("Screen_FindHit", size, hit);
        }
        screen.closeFind();
        stage("find");
        if (const double ms = screen.report('r'); ms > 0) {
            results_.add("Screen_ReportByArtist", size, ms);
        }
        stage("artist_report");
        if (const double ms = screen.report('e'); ms > 0) {
            results_.add("Screen_ReportByTitle", size, ms);
        }
        stage("title_report");
    }
    stage("before_close");
    // VmHWM has to be read while the process exists; after the close box it may be gone and give
    // -1.
    peaks.beforeClose();
    screen.close();
    // The kernel's own peak is known only once the program has ended, so peakMiB() has to come
    // after this wait. A program that had to be ended gives no peak.
    if (!run.waitForExit(60s, x_)) {
        results_.note("the program did not end after the session at " + std::to_string(size));
        return;
    }
    results_.add(figure, size, peaks.peakMiB(), "MiB");
    // Two of the peak's sources shown on their own, to tell which one set it.
    results_.counter(figure, size, "wait4_MiB", mib(run.maxRssKib()));
    results_.counter(figure, size, "sampled_rss_MiB", mib(run.sampledPeakKib()));
    if (!screen.error().empty()) {
        results_.note("session at " + std::to_string(size) + ": " + screen.error());
    }
}

// Finds what an edit costs by doing the same moves with and without one, first in time and then in
// syncs. All the runs share one copy, so the later ones open a catalogue that already holds the
// edits.
void Scenarios::writeBack(long long size) {
    const std::string folder = prepareFolder(size, "writeback");
    const CatalogueCopy copy(catalogueIn(folder));
    constexpr int kEdits = 100;
    // One run timed, then two under strace: edits and moves, and the same moves alone.
    auto runOnce = [&](bool edit, const std::vector<std::string>& wrapper, bool timed) {
        x_.forgetClosed();
        ProgramRun run(options_.program, folder, display_, wrapper);
        CratewiseScreen screen(x_, run);
        StartupTimes t;
        if (!screen.waitForFirstRecord(false, t, kStartTimeout)) {
            results_.note("write-back run: " + screen.error());
            return false;
        }
        for (int i = 0; i < kEdits; ++i) {
            if (edit && !screen.typeIntoArtist('x')) {
                break;
            }
            // The texts are not compared here: true expects every one of the moves to show another
            // record's texts, which takes at least kEdits + 1 records.
            const double ms = screen.move(keys::F2, true);
            if (ms < 0) {
                break;
            }
            if (timed) {
                results_.add(edit ? "Screen_WriteBackMove" : "Screen_MoveNextNoEdit", size, ms);
            }
        }
        screen.close();
        const bool ended = run.waitForExit(60s, x_);
        if (!screen.error().empty()) {
            results_.note("write-back run: " + screen.error());
        }
        // The traced counts are divided by kEdits, so a run that met an error or did not end must
        // not be counted.
        return ended && screen.error().empty();
    };
    runOnce(true, {}, true);
    runOnce(false, {}, true);
    const std::string strace = "/usr/bin/strace";
    if (!QFile::exists(QString::fromStdString(strace))) {
        results_.note("strace is missing: write-back syncs not counted (scripts/setup-deps.sh)");
        return;
    }
    const std::string withEdits = folder + "/strace-edits.txt";
    const std::string movesOnly = folder + "/strace-moves.txt";
    auto traced = [&](const std::string& out) {
        // -f follows the program's threads and children, -c writes a table of counts instead of
        // each call, and -o keeps it apart from the program's output. The table is written when
        // strace ends, so it is read only after runOnce() has waited.
        return std::vector<std::string>{strace, "-f", "-c", "-e", "trace=fsync,fdatasync",
                                        "-o",   out};
    };
    // The moves-only run is skipped when the one with edits failed, as neither count is of use
    // alone.
    if (runOnce(true, traced(withEdits), false) && runOnce(false, traced(movesOnly), false)) {
        const long long edits = syncsIn(withEdits);
        const long long moves = syncsIn(movesOnly);
        // Syncs that come with starting, moving and closing are in both counts and cancel out.
        // With 230 syncs in the first and 30 in the second, (230 - 30) / 100 gives 2 per edit; the
        // cast keeps fractions.
        results_.add("Screen_WriteBackSyncs", size, double(edits - moves) / kEdits, "syncs");
        results_.counter("Screen_WriteBackSyncs", size, "with_edits", double(edits));
        results_.counter("Screen_WriteBackSyncs", size, "moves_only", double(moves));
    }
}

} // namespace cw::bench::screen
