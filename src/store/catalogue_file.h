#pragma once

#include "store/sqlite_database.h"

#include <QString>

namespace cw {

// The catalogue: one path for every user of it, fixed at start-up in the current directory.
QString catalogueFilePathInCurrentDirectory();

// Makes a new, empty catalogue at path: all or nothing, so a failure leaves no file behind.
// Throws DbError when the folder cannot be written or the file already exists.
void createCatalogueFile(const QString& path);

// Opens the catalogue at path for reading and writing (for reading only where the file or
// its folder is read-only) after checking that it is a Cratewise catalogue of a schema this
// version understands. A refused file is left as it was; throws DbError naming the file.
Database openCatalogue(const QString& path);

// The checks of openCatalogue without keeping the connection.
void verifyCatalogueFile(const QString& path);

} // namespace cw
