#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace cw::test {

// A catalogue's file and what lies beside it, byte for byte, and the folder's names: what a
// refused file must be left as.
struct FileState {
    QMap<QString, QByteArray> files; // the file, its -journal and its -wal, where they exist
    QStringList folder;
    bool operator==(const FileState&) const = default;
};
FileState stateOf(const QString& path);
std::string describe(const FileState& state);

// How many of this process's descriptors are open on path: none may be left on a refused file
// (no descriptor, no lock).
int descriptorsOn(const QString& path);

// Runs spill_writer on path (with sql, or its own large unfinished transaction), waits until it
// has run, and kills it as a crash would. False when the writer failed.
bool killWriterAfter(const QString& path, const QString& sql = {});

} // namespace cw::test
