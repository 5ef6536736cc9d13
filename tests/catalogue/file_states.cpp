/*
 * Records a catalogue with its neighbours and stages the crash that leaves a journal or log
 * behind. stateOf reads contents and folder names for comparison before and after an open;
 * descriptorsOn counts through /proc, so it needs Linux.
 */
#include "file_states.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>

namespace cw::test {

FileState stateOf(const QString& path) {
    FileState state;
    for (const QString& name : {path, path + "-journal", path + "-wal"}) {
        if (QFileInfo(name).isFile()) {
            state.files[QFileInfo(name).fileName()] = readAll(name);
        }
    }
    state.folder = QDir(QFileInfo(path).absolutePath())
                       .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    return state;
}

std::string describe(const FileState& state) {
    std::string out;
    for (auto it = state.files.cbegin(); it != state.files.cend(); ++it) {
        out += it.key().toStdString() + " (" + std::to_string(it.value().size()) + " bytes) ";
    }
    return out + "in " + state.folder.join(QLatin1Char(',')).toStdString();
}

int descriptorsOn(const QString& path) {
    // The links under /proc/self/fd hold resolved paths, so path is resolved too before the
    // comparison.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    for (const QFileInfo& fd :
         QDir(QStringLiteral("/proc/self/fd"))
             .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == target) {
            ++count;
        }
    }
    return count;
}

bool killWriterAfter(const QString& path, const QString& sql) {
    QProcess writer;
    writer.start(QStringLiteral(CW_SPILL_WRITER),
                 sql.isEmpty() ? QStringList{path} : QStringList{path, sql});
    // The kill waits for the line "spilled", at most 20 seconds, so that the writer's changes are
    // on disk; SIGKILL then leaves it no chance to close the database and tidy them away.
    if (!writer.waitForReadyRead(20000) || writer.readLine().trimmed() != "spilled") {
        writer.kill();
        writer.waitForFinished();
        return false;
    }
    ::kill(pid_t(writer.processId()), SIGKILL);
    return writer.waitForFinished(10000);
}

} // namespace cw::test
