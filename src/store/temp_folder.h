#pragma once

#include <QString>
#include <QtGlobal>

namespace cw {

// The folder for temporary files: $TMPDIR, else /tmp. Not QDir::tempPath(),
// which gives the empty text for a $TMPDIR that does not exist, so that a file meant for it
// would be made in the current folder, or in "/".
inline QString tempFolder() {
    const QString dir = qEnvironmentVariable("TMPDIR");
    return dir.isEmpty() ? QStringLiteral("/tmp") : dir;
}

} // namespace cw
