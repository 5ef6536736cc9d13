#pragma once

#include "bench_data.h"
#include "results.h"
#include "x_client.h"

#include <map>
#include <string>
#include <vector>

namespace cw::bench::screen {

struct Options {
    std::string program;                    // the real program's executable
    std::string floorProgram;               // screen_floor: what Qt and X11 need for the same
    std::vector<long long> startupSizes;    // warm start-up and paging; 0 is an empty catalogue
    std::vector<long long> coldSizes;       // start-up with the catalogue and program out of cache
    std::vector<long long> sessionSizes;    // whole-session peak memory; 0 is the baseline
    long long writeBackSize = 0;            // write-backs timed and their syncs counted; 0: none
    std::vector<long long> listSizes;       // the album list's sessions
    std::vector<long long> statisticsSizes; // the same sessions with the statistics opened
    int repetitions = 5;
    bool dropAllCaches = false;
};

// The copy of a catalogue a scenario ran on goes when the scenario ends (a 10M copy is more
// than a gigabyte); the program's log stays in the folder.
struct CatalogueCopy {
    explicit CatalogueCopy(std::string p) : path(std::move(p)) {}
    std::string path;
    CatalogueCopy(const CatalogueCopy&) = delete;
    CatalogueCopy& operator=(const CatalogueCopy&) = delete;
    ~CatalogueCopy() { removeCatalogue(QString::fromStdString(path)); }
};

// The figures, each from runs of the real program on the driver's display.
class Scenarios {
public:
    Scenarios(const Options& options, XClient& x, const std::string& display, Results& results);

    void startup(long long size);
    void coldStartup(long long size);
    void session(long long size);
    void writeBack(long long size);
    // The album list worked through (list_scenarios.cpp), withStatistics: then the statistics
    // window opened too; repetitions sessions, each its own run of the program.
    void listSessions(long long size, bool withStatistics);
    // What a new user does to look at the collection (statistics_scenarios.cpp): sessions that
    // open only the statistics window after the first record, each beside one that only shows
    // the first record; repetitions of each, in turn.
    void statisticsAloneSessions(long long size);

private:
    // A fresh folder for the program holding a copy of the catalogue (none for size 0).
    std::string prepareFolder(long long size, const std::string& purpose) const;
    std::string catalogueIn(const std::string& folder) const;
    std::vector<std::string> filesForColdStart(long long size, const std::string& folder);
    // The start-ups and moves of one program (the real one, or the floor).
    void startupRuns(long long size, const std::string& folder, bool floor);
    // One whole session in folder.
    void sessionOnce(long long size, const std::string& folder);
    // One album list session; its peak memory in MiB, or -1 when it failed.
    double listSessionOnce(long long size, const std::string& folder, bool withStatistics);
    // One session up to the first record, then the statistics window or not; its peak memory
    // in MiB, or -1 when it failed.
    double statisticsAloneOnce(long long size, const std::string& folder, bool withStatistics);

    const Options& options_;
    XClient& x_;
    std::string display_;
    Results& results_;
    std::vector<std::string> mappedFiles_;
    // The list sessions' peaks by size, without and with the statistics window.
    std::map<long long, std::vector<double>> listPeaks_, statisticsPeaks_;
};

} // namespace cw::bench::screen
