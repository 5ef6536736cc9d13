#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace cw::test {

// A temporary folder that is also the current directory while the object lives.
class TempCurrentDir {
public:
    TempCurrentDir();
    ~TempCurrentDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& bytes);

// Runs SQL on a file with the plain sqlite3 API, as another tool would.
void execSql(const QString& path, const char* sql);

// Everything a catalogue holds as SQLite reads it, its write-ahead log included: the schema
// and every stored value, byte for byte with its type. While a catalogue is open it runs in
// WAL, so a write lands in the log and the file's own bytes say nothing about it.
QByteArray storedContent(const QString& path);

// A catalogue made by another tool with the plain sqlite3 API: the Cratewise header marks, the
// table with its key as the INTEGER PRIMARY KEY but none of the catalogue's checks, in the
// journal mode given, and one album for each (key, artist), the keys as given.
void makeToolCatalogue(const QString& path,
                       const std::vector<std::pair<std::int64_t, QString>>& albums,
                       const char* journalMode = "DELETE");

} // namespace cw::test
