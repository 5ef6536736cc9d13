// The album list and the statistics window measured from outside: whole sessions of the real
// program, each figure timed from the key or the pointer to the pixels that show it.
#include "bench_data.h"
#include "list_screen.h"
#include "program_run.h"
#include "scenarios.h"
#include "session_peaks.h"
#include "statistics_screen.h"

#include <QString>
#include <algorithm>

namespace cw::bench::screen {
namespace {

using namespace std::chrono_literals;

// Where each drag's motions take the handle, in turn, as fractions of its travel.
const std::vector<double> kDragPlaces = {0.25, 0.5, 0.75, 1.0, 0.5, 0.25, 0.75, 0.0};
constexpr int kEnters = 5;

} // namespace

void Scenarios::listSessions(long long size, bool withStatistics) {
    const std::string folder = prepareFolder(size, withStatistics ? "statistics" : "list");
    const CatalogueCopy copy(catalogueIn(folder));
    auto& peaks = withStatistics ? statisticsPeaks_ : listPeaks_;
    for (int rep = 0; rep < options_.repetitions; ++rep) {
        // The list keeps its place and columns in the settings: each session starts afresh.
        forgetSettings(folder);
        if (const double peak = listSessionOnce(size, folder, withStatistics); peak > 0) {
            peaks[size].push_back(peak);
        }
    }
    // What the statistics window adds: the medians of the same sessions with and without it.
    const auto without = listPeaks_.find(size);
    const auto with = statisticsPeaks_.find(size);
    if (withStatistics && without != listPeaks_.end() && with != statisticsPeaks_.end()) {
        results_.counter("Screen_StatisticsSessionPeak", size, "adds_MiB",
                         median(with->second) - median(without->second));
    }
}

double Scenarios::listSessionOnce(long long size, const std::string& folder, bool withStatistics) {
    x_.forgetClosed();
    ProgramRun run(options_.program, folder, display_);
    CratewiseScreen screen(x_, run);
    const std::string peakFigure =
        withStatistics ? "Screen_StatisticsSessionPeak" : "Screen_ListSessionPeak";
    // The list's figures come from the sessions without the statistics; those with it repeat
    // the same steps for the memory alone.
    auto add = [&](const char* name, double ms) {
        if (!withStatistics && ms >= 0) {
            results_.add(name, size, ms);
        }
    };
    SessionPeaks peaks(results_, run, peakFigure, size);
    auto stage = [&](const char* name) {
        peaks.stage(name);
    };
    const std::string where = (withStatistics ? "statistics session at " : "list session at ") +
                              std::to_string(size) + ": ";
    StartupTimes t;
    if (!screen.waitForFirstRecord(false, t, 120s)) {
        results_.note(where + screen.error());
        return -1;
    }
    stage("first_record");
    ListScreen list(x_, screen);
    add("Screen_ListOpen", list.open());
    stage("list_open");
    const std::vector<double> drags = list.drag(kDragPlaces);
    for (const double ms : drags) {
        add("Screen_ListDrag", ms);
    }
    if (!withStatistics && !drags.empty()) {
        results_.counter("Screen_ListDrag", size, "max_ms", percentile(drags, 100));
    }
    stage("drags");
    // bench_album_list's term for the catalogue's kind; the filter compares without case, and
    // the driver types lower case.
    const ListTimes filtered = list.filter(rareTerm().toLower().toStdString());
    add("Screen_ListFilterFirst", filtered.first);
    add("Screen_ListFilterWhole", filtered.whole);
    stage("filter");
    list.clearFilter();
    const ListTimes sorted = list.sortByArtist();
    add("Screen_ListSortFirst", sorted.first);
    add("Screen_ListSortWhole", sorted.whole);
    // Again, the other way: the same read in a program that has sorted once.
    const ListTimes again = list.sortByArtist();
    add("Screen_ListSortAgainFirst", again.first);
    add("Screen_ListSortAgainWhole", again.whole);
    stage("sort");
    int misses = 0;
    for (int i = 0; i < kEnters && list.error().empty(); ++i) {
        const double ms = list.enter();
        if (ms >= 0) {
            add("Screen_ListEnter", ms);
        } else if (++misses > 1) {
            // Two rows side by side can show the same Artist and Title; not twice running.
            results_.note(where + "Enter on a row did not change the main window's record");
            break;
        }
    }
    stage("enter");
    if (withStatistics && list.error().empty()) {
        recordStatisticsOpening(x_, screen, results_, "Screen_StatisticsOpen", size, where);
        x_.idle(300ms); // the memory it holds once shown, not only while it counts
        stage("statistics");
    }
    if (!list.error().empty()) {
        results_.note(where + list.error());
    }
    peaks.beforeClose();
    screen.close();
    if (!run.waitForExit(60s, x_)) {
        results_.note(where + "the program did not end after its close box");
        return -1;
    }
    if (!list.error().empty()) {
        return -1; // a session cut short is not the session's peak
    }
    const double peak = peaks.peakMiB();
    results_.add(peakFigure, size, peak, "MiB");
    return peak;
}

} // namespace cw::bench::screen
