#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace cw {

// Reads at most maxBytes + 1 bytes of a regular file, so a caller can tell a file that is too
// large. Links are followed. Anything else under the name (a folder, a named pipe, a device,
// a socket) is refused at once without waiting on it: the file is looked at before it is
// opened, opened without blocking, and looked at again once open.
struct BoundedRead {
    std::optional<QByteArray> bytes; // set when the file was read
    QString reason;       // otherwise why not, in lower case: "it is a folder, not a file"
    bool missing = false; // nothing at all under the name
    qint64 fileSize = 0;  // the size the open file had, which may be more than was read
};
BoundedRead readRegularFile(const QString& path, qsizetype maxBytes);

} // namespace cw
