/*
 * Builds two absolute paths, one from the executable's folder and one from the process's current
 * directory, without checking that either exists.
 */
#include "install_paths.h"

#include "../store/catalogue_schema.h"

#include <QCoreApplication>
#include <QDir>

namespace cw {

// Needs a living QCoreApplication. A program in /usr/bin gives /usr/share/cratewise, once
// cleanPath() has folded the "..".
QString installFolder() {
    const QDir bin(QCoreApplication::applicationDirPath());
    return QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/cratewise")));
}

QString catalogueFilePathInCurrentDirectory() {
    return QDir::current().absoluteFilePath(QString::fromLatin1(kCatalogueFileName));
}

} // namespace cw
