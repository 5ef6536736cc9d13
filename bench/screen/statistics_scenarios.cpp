// The statistics window as a new user first meets it: the program started on the catalogue,
// Report > Statistics… as soon as the first record shows, the window's first chart, the close
// box. Beside each such session one that only starts and shows the first record, so what the
// window adds to a session's peak is measured against the same program at the same moment.
#include "cratewise_screen.h"
#include "program_run.h"
#include "scenarios.h"
#include "session_peaks.h"
#include "statistics_screen.h"

#include <algorithm>

namespace cw::bench::screen {
namespace {

using namespace std::chrono_literals;

// The memory the window holds once shown, not only while it counts.
constexpr auto kShownFor = 300ms;
// How long the first-record sessions stay open after it: longer than the statistics sessions
// stay after theirs (their window's open and kShownFor), so whatever the start-up still does
// after its first record is in both peaks.
constexpr auto kBaselineFor = 1500ms;

} // namespace

void Scenarios::statisticsAloneSessions(long long size) {
    const std::string folder = prepareFolder(size, "statistics-alone");
    const CatalogueCopy copy(catalogueIn(folder));
    std::vector<double> alone, baseline;
    // In turn, so both kinds of session see the same drift of a shared machine.
    for (int rep = 0; rep < options_.repetitions; ++rep) {
        for (const bool withStatistics : {false, true}) {
            // Nothing a session before it kept in the settings: each starts as a new user.
            forgetSettings(folder);
            if (const double peak = statisticsAloneOnce(size, folder, withStatistics); peak > 0) {
                (withStatistics ? alone : baseline).push_back(peak);
            }
        }
    }
    if (!alone.empty() && !baseline.empty()) {
        results_.counter("Screen_StatisticsAloneSessionPeak", size, "adds_MiB",
                         median(alone) - median(baseline));
    }
}

double Scenarios::statisticsAloneOnce(long long size, const std::string& folder,
                                      bool withStatistics) {
    x_.forgetClosed();
    ProgramRun run(options_.program, folder, display_);
    CratewiseScreen screen(x_, run);
    const std::string figure =
        withStatistics ? "Screen_StatisticsAloneSessionPeak" : "Screen_FirstRecordSessionPeak";
    const std::string where =
        (withStatistics ? "statistics-alone session at " : "first-record session at ") +
        std::to_string(size) + ": ";
    SessionPeaks peaks(results_, run, figure, size);
    auto stage = [&](const char* name) {
        peaks.stage(name);
    };
    StartupTimes t;
    if (!screen.waitForFirstRecord(size == 0, t, 120s)) {
        results_.note(where + screen.error());
        return -1;
    }
    stage("first_record");
    bool complete = true;
    if (withStatistics) {
        complete = recordStatisticsOpening(x_, screen, results_, "Screen_StatisticsAloneOpen", size,
                                           where);
        x_.idle(kShownFor);
        stage("statistics");
    } else {
        x_.idle(kBaselineFor);
        stage("idle");
    }
    peaks.beforeClose();
    screen.close();
    if (!run.waitForExit(60s, x_)) {
        results_.note(where + "the program did not end after its close box");
        return -1;
    }
    if (!complete) {
        return -1; // a session without its window's chart is not the session measured
    }
    const double peak = peaks.peakMiB();
    results_.add(figure, size, peak, "MiB");
    return peak;
}

} // namespace cw::bench::screen
