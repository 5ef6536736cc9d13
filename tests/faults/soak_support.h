#pragma once

#include "soak_model.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

namespace cw::soak {

// A whole number from the environment, or the fallback when it is unset or not a number.
std::uint64_t envNumber(const char* name, std::uint64_t fallback);

// The catalogue writes with synchronous=FULL; in memory those syncs cost nothing, so the
// run measures the window rather than the disk. Must exist before the temporary folder is
// made; the previous TMPDIR comes back when it goes.
class InMemoryTempFolder {
public:
    InMemoryTempFolder();
    ~InMemoryTempFolder();
    InMemoryTempFolder(const InMemoryTempFolder&) = delete;
    InMemoryTempFolder& operator=(const InMemoryTempFolder&) = delete;

private:
    QByteArray previous_;
    bool wasSet_ = false;
};

// The offscreen platform warns each time the Find dialog is raised; thousands of such lines
// would bury a failure's report. Other messages pass on.
class QuietOffscreenWarnings {
public:
    QuietOffscreenWarnings();
    ~QuietOffscreenWarnings();
    QuietOffscreenWarnings(const QuietOffscreenWarnings&) = delete;
    QuietOffscreenWarnings& operator=(const QuietOffscreenWarnings&) = delete;
};

// The file's rows through a connection of its own, opened read-only and kept open; it holds
// no transaction between reads.
class FileReader {
public:
    explicit FileReader(const QString& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // One line a row, in key order: the key and the values as quote() gives them; a last
    // line saying so if the read fails.
    QStringList rows();
    QString integrity();

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* rows_ = nullptr;
};

// The model's rows in the form FileReader::rows gives.
QStringList rowLines(const WindowModel& model);

} // namespace cw::soak
