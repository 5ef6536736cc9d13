/*
 * Resolves the build's relative path against the executable's folder, not the working directory.
 */
#include "services/install_paths.h"

#include <QCoreApplication>
#include <QDir>

namespace cw {

QString installFolder() {
    const QDir bin(QCoreApplication::applicationDirPath());
    return QDir::cleanPath(bin.absoluteFilePath(QStringLiteral(CW_DATA_FROM_BIN)));
}

} // namespace cw
