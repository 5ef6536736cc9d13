#pragma once

#include <QByteArray>
#include <QString>

namespace cw {

// A file the program reads but did not make (the help document and the files beside it):
// only a regular file, or a link to one, is opened, never a FIFO, device, folder or socket,
// so nothing blocks for ever or pours out without end; and no more than a bound is read.
struct FileRead {
    QByteArray bytes;
    QString refusal; // why it was not read, in words ("it is a named pipe (FIFO), not a file")
    bool ok() const { return refusal.isEmpty(); }
};

FileRead readRegularFile(const QString& path, qint64 maxBytes);

} // namespace cw
