/*
 * Finds or makes the catalogues the benchmarks run on, and gives the benchmark programs a common
 * way to start and to measure memory. Environment variables pick the size, kind, gaps and folder;
 * cachedCatalogue turns the choice into a file name and generates the file on first need.
 * middleKey and workingCopy both start from that cached file, and neither writes to it. Kind and
 * folder are read once per process, so their variables must be set before the first call. A
 * catalogue that cannot be prepared ends the process with a message on stderr instead of returning
 * an error.
 */
#include "bench_data.h"

#include "floor/raw_connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace cw::bench {
namespace {

// Maps tag and count to the copy's path. The destructor runs at normal exit and through std::exit;
// a killed process leaves its copies behind, and workingCopy clears such leftovers before copying
// again.
struct WorkingCopies {
    QHash<QString, QString> paths;
    ~WorkingCopies() {
        for (const QString& p : paths) {
            removeCatalogue(p);
        }
    }
};

WorkingCopies& workingCopies() {
    static WorkingCopies copies;
    return copies;
}

} // namespace

bool largeRunsWanted() {
    return qEnvironmentVariable("CW_BENCH_LARGE") == QLatin1String("1");
}

std::vector<std::int64_t> readSizes() {
    std::vector<std::int64_t> all(std::begin(kSizes), std::end(kSizes));
    if (largeRunsWanted()) {
        all.push_back(kLargeSize);
    }
    return all;
}

CatalogueKind benchKind() {
    static const CatalogueKind kind = [] {
        const std::string name = qEnvironmentVariable("CW_BENCH_KIND").toStdString();
        if (name.empty()) {
            return CatalogueKind::Classic;
        }
        const auto named = kindFromName(name);
        // An unknown name stops the run, so a misspelt kind cannot pass for figures of the classic
        // one.
        if (!named) {
            std::fprintf(stderr, "CW_BENCH_KIND=%s: use classic or longtail\n", name.c_str());
            std::exit(2);
        }
        return *named;
    }();
    return kind;
}

KeyGaps benchGaps() {
    return qEnvironmentVariable("CW_BENCH_GAPS") == QLatin1String("1") ? KeyGaps::Deleted
                                                                       : KeyGaps::None;
}

QString rareTerm() {
    return benchKind() == CatalogueKind::LongTail ? QStringLiteral("Velvet Tides")
                                                  : QStringLiteral("Wolves 99");
}

QString cacheFolder() {
    static const QString folder = [] {
        QString path = qEnvironmentVariable("CW_BENCH_DATA");
        if (path.isEmpty()) {
            // Taken from the executable's own path, so the working directory does not matter:
            // /b/bin/x gives /b/bench-data.
            const auto exe = std::filesystem::read_symlink("/proc/self/exe");
            path =
                QString::fromStdString((exe.parent_path().parent_path() / "bench-data").string());
        }
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

QString cachedCatalogue(std::int64_t count) {
    return cachedCatalogue(count, benchKind());
}

QString cachedCatalogue(std::int64_t count, CatalogueKind kind, KeyGaps gaps) {
    // The generator's version is in the name: a catalogue kept from an older generator (other
    // pick lists, other albums) is never taken for today's.
    const QString name = QStringLiteral("catalogue-%1%2-g%3-%4.cwf")
                             .arg(QLatin1String(kindName(kind)), QLatin1String(gapsSuffix(gaps)))
                             .arg(kGeneratorVersion)
                             .arg(count);
    const QString path = QDir(cacheFolder()).filePath(name);
    // Existence is the whole test; the contents are not looked at, so a generator whose output
    // changes needs a new kGeneratorVersion.
    if (QFileInfo::exists(path)) {
        return path;
    }
    std::fprintf(stderr, "Generating %lld %s%s albums into %s ...\n", static_cast<long long>(count),
                 kindName(kind), gapsSuffix(gaps), qPrintable(path));
    const auto start = std::chrono::steady_clock::now();
    // Generated under another name, so an interrupted run leaves no half-made cache.
    const QString partial = path + QStringLiteral(".partial");
    removeCatalogue(partial);
    generateCatalogue(partial, count, 1996, kind, gaps);
    if (!QFile::rename(partial, path)) {
        std::fprintf(stderr, "Cannot move %s into place\n", qPrintable(partial));
        std::exit(1);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "Generated %lld albums in %.1f s (%.1f MB)\n",
                 static_cast<long long>(count), took.count(), double(QFileInfo(path).size()) / 1e6);
    return path;
}

// The key is read from the file because gaps make it differ from the position. OFFSET counts from
// zero: 10,000 albums give offset 5,000, the 5,001st key. SQLite steps over the rows before it, so
// the answer is kept per count.
std::int64_t middleKey(std::int64_t count) {
    static QHash<std::int64_t, std::int64_t> keys;
    if (!keys.contains(count)) {
        RawConnection raw(cachedCatalogue(count), Journal::Untouched, true);
        sqlite3_stmt* middle =
            raw.prepare("SELECT Alblum_ID FROM Alblums ORDER BY Alblum_ID LIMIT 1 OFFSET ?1");
        sqlite3_bind_int64(middle, 1, count / 2);
        if (sqlite3_step(middle) != SQLITE_ROW) {
            std::fprintf(stderr, "The catalogue of %lld has no middle album\n",
                         static_cast<long long>(count));
            std::exit(1);
        }
        keys.insert(count, sqlite3_column_int64(middle, 0));
        sqlite3_reset(middle);
    }
    return keys.value(count);
}

QString workingCopy(std::int64_t count, const char* tag) {
    WorkingCopies& copies = workingCopies();
    const QString key = QStringLiteral("%1-%2").arg(QLatin1String(tag)).arg(count);
    auto found = copies.paths.constFind(key);
    // A second call with the same tag and count gets the same file, with whatever earlier
    // benchmarks wrote to it.
    if (found != copies.paths.constEnd()) {
        return *found;
    }
    const QString path = QDir(cacheFolder()).filePath(key + QStringLiteral(".cwf"));
    // QFile::copy refuses an existing target, so a leftover must go first.
    removeCatalogue(path);
    if (!QFile::copy(cachedCatalogue(count), path)) {
        std::fprintf(stderr, "Cannot copy the catalogue to %s\n", qPrintable(path));
        std::exit(1);
    }
    copies.paths.insert(key, path);
    return path;
}

void removeCatalogue(const QString& path) {
    // A journal or WAL left behind could be taken by SQLite for part of the next catalogue of that
    // name. Removing a file that is not there merely returns false.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        QFile::remove(path + QLatin1String(suffix));
    }
}

int runInterleaved(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* a) {
            // 38 is the length of the flag's name without its value, so =true and =false both
            // count as the caller's choice.
            return std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0;
        })) {
        args.insert(args.begin() + 1, interleave);
    }
    int count = int(args.size());
    // Initialize takes out the flags it knows and lowers count; what is left is unrecognised and
    // ends the run before any benchmark starts.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

void quietOffscreenPlatform() {
    // Being static, the handler is installed once; a second installation would make it its own
    // predecessor and recurse.
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (!message.startsWith(QLatin1String("This plugin does not support"))) {
                previous(type, context, message);
            }
        });
}

std::int64_t peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // The line gives kB: "VmHWM: 1234 kB" yields 1234 * 1024 = 1,263,616 bytes. The mark
            // does not fall when memory is freed, hence the fresh process for each probe.
            return std::stoll(line.substr(6)) * 1024;
        }
    }
    return -1;
}

bool runMemoryProbe(const std::vector<std::string>& arguments, long long& baseline,
                    long long& peak) {
    std::vector<char*> argv{const_cast<char*>("/proc/self/exe")};
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) {
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv("/proc/self/exe", argv.data());
        // _exit skips static destructors; exit would run the child's copy of WorkingCopies and
        // delete files the parent still uses.
        _exit(127);
    }
    // While the parent held this end open, read would never report the end of the output and the
    // loop below would hang.
    close(out[1]);
    char buffer[128] = {};
    ssize_t got = 0;
    // A pipe may deliver the text in pieces. At most 127 bytes are taken, leaving a final zero for
    // sscanf.
    while (got < ssize_t(sizeof buffer) - 1) {
        const ssize_t n = read(out[0], buffer + got, sizeof buffer - 1 - size_t(got));
        if (n <= 0) {
            break;
        }
        got += n;
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A failed exec arrives here as status 127. The numbers are parsed only after exit status 0,
    // and baseline may be set even when the second number is absent.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(buffer, "%lld %lld", &baseline, &peak) == 2;
}

// Floor "a" with alternative "b" gives "floor=a floor_alt=b"; a null alternative leaves "floor=a".
void floorLabel(benchmark::State& state, const char* floor, const char* alternative) {
    state.SetLabel(std::string("floor=") + floor +
                   (alternative ? std::string(" floor_alt=") + alternative : std::string()));
}

} // namespace cw::bench
