#pragma once

#include <QByteArray>

namespace cw {

// Paths in the file system's own bytes (QFile::encodeName), as the system calls take them.

// The folder of a native path, as it is written (no absolute path is made of a relative one:
// that would re-encode the current folder's name).
QByteArray folderOf(const QByteArray& native);

// The path with every link and "." or ".." resolved; empty when it cannot be (no such file).
QByteArray resolvedPath(const QByteArray& native);

} // namespace cw
