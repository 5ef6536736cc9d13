#include "bench_data.h"

#include "catalogue_generator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace cw::bench {
namespace {

QString cacheFolder() {
    static const QString folder = [] {
        QString path = qEnvironmentVariable("CW_BENCH_DATA");
        if (path.isEmpty()) {
            const auto exe = std::filesystem::read_symlink("/proc/self/exe");
            path =
                QString::fromStdString((exe.parent_path().parent_path() / "bench-data").string());
        }
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

struct WorkingCopies {
    QHash<std::int64_t, QString> paths;
    ~WorkingCopies() {
        for (const QString& p : paths) {
            QFile::remove(p);
            QFile::remove(p + QStringLiteral("-journal"));
        }
    }
};

WorkingCopies& workingCopies() {
    static WorkingCopies copies;
    return copies;
}

} // namespace

QString cachedCatalogue(std::int64_t count) {
    const QString path = QStringLiteral("%1/catalogue-%2.cwf").arg(cacheFolder()).arg(count);
    if (QFileInfo::exists(path)) {
        return path;
    }
    std::fprintf(stderr, "Generating %lld albums into %s ...\n", static_cast<long long>(count),
                 qPrintable(path));
    // Generated under another name, so an interrupted run leaves no half-made cache.
    const QString partial = path + QStringLiteral(".partial");
    QFile::remove(partial);
    QFile::remove(partial + QStringLiteral("-journal"));
    generateCatalogue(partial, count);
    if (!QFile::rename(partial, path)) {
        std::fprintf(stderr, "Cannot move %s into place\n", qPrintable(partial));
        std::exit(1);
    }
    return path;
}

QString workingCopy(std::int64_t count) {
    WorkingCopies& copies = workingCopies();
    auto found = copies.paths.constFind(count);
    if (found != copies.paths.constEnd()) {
        return *found;
    }
    const QString path = QStringLiteral("%1/work-%2.cwf").arg(cacheFolder()).arg(count);
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    if (!QFile::copy(cachedCatalogue(count), path)) {
        std::fprintf(stderr, "Cannot copy the catalogue to %s\n", qPrintable(path));
        std::exit(1);
    }
    copies.paths.insert(count, path);
    return path;
}

std::int64_t peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stoll(line.substr(6)) * 1024;
        }
    }
    return -1;
}

} // namespace cw::bench
